// SPDX-License-Identifier: MIT
#pragma once

#include "protocol.h"

#include <QByteArray>
#include <QList>

#include <cstdint>
#include <random>

namespace hv::clocksim {

// Misbehaviour on demand; shares are fractions 0..1 of bytes (drop, corrupt) or frames (garbage).
struct FaultSettings
{
    double dropShare = 0.0;
    double corruptShare = 0.0;
    double garbageShare = 0.0;
    bool split = false;  // each frame in two or three writes, a little apart
    int mergeFrames = 1; // this many frames go out together in one write
    bool silent = false; // send nothing, answer nothing
    bool unfitDumps = false;
    // The receiver has no fix: it counts from its epoch, 01-06-1980, and the time frame's
    // two-digit year reads 80.
    bool noFix = false;
    // Bits of one time payload byte stuck: its position (1 to 12, 6 the seconds, 11 the
    // minutes), the bits, and whether they stick at 1 or at 0; nothing sticks while the mask
    // is 0. They stick from this many seconds after the clock started sending.
    int stuckByte = 0;
    std::uint8_t stuckMask = 0;
    bool stuckAtOne = true;
    int stuckAfterSeconds = 0;
    // The clock's time moves by jumpByMs this many seconds after it started sending (a clock
    // changed by hand, a receiver that corrects itself); never while negative.
    int jumpAfterSeconds = -1;
    qint64 jumpByMs = 0;
    // This share of the time frames leaves stallMinMs to stallMaxMs late (a loaded machine
    // or a busy adapter on the way).
    double stallShare = 0.0;
    int stallMinMs = 30;
    int stallMaxMs = 500;
};

// What one frame went through on its way out.
struct Damage
{
    int dropped = 0;
    int corrupted = 0;
    int garbage = 0;
    bool any() const { return dropped + corrupted + garbage > 0; }
};

// Seeded, so that a run with the same seed misbehaves the same way again.
class FaultInjector
{
public:
    explicit FaultInjector(std::uint32_t seed = 1);

    FaultSettings &settings() { return m_settings; }
    const FaultSettings &settings() const { return m_settings; }

    // The bytes that leave for one frame: perhaps garbage before it, perhaps lost or changed bytes.
    QByteArray damage(const QByteArray &frame, Damage *report = nullptr);
    // The time frame's payload as the stuck bits leave it.
    void stick(TimePayload &payload) const;
    // How late the next time frame leaves: 0, or within the stall's range for its share.
    int stallMs();
    // Pieces of bytes for separate writes, at random cut points.
    QList<QByteArray> split(const QByteArray &bytes);

private:
    // A fraction in [0, 1) that does not depend on the standard library's distributions.
    double chance();
    std::uint32_t next() { return std::uint32_t(m_rng()); }

    FaultSettings m_settings;
    std::mt19937 m_rng;
};

// Values that fit no list of the panel: zone code 63, SMPTE mode 6, millisecond code 0.
void makeUnfit(DumpPayload &dump);

} // namespace hv::clocksim
