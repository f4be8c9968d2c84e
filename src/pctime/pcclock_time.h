// SPDX-License-Identifier: MIT
#pragma once

#include "common/status.h"
#include "link/readstamp.h"

#include <QDate>
#include <QString>
#include <QTime>

#include <chrono>
#include <functional>
#include <optional>

namespace hv::pctime {

// The two clocks the PC-clock arithmetic reads; tests put fixed readings in.
struct ClockReadings
{
    std::function<std::chrono::system_clock::time_point()> system;
    std::function<std::chrono::steady_clock::time_point()> steady;

    static ClockReadings real();
};

// What one time frame says of the PC's clock, worked out from one reading of both clocks.
struct FrameOffset
{
    // The clock's time minus the PC's, both at the frame's last byte: the step that would make
    // the PC right. Empty when the frame names no instant in the PC's zone.
    std::optional<std::chrono::microseconds> offset;
    QString refusal; // set when offset is not
    // What the PC's clock read when the frame's last byte arrived.
    std::chrono::system_clock::time_point pcAtArrival{};

    bool ok() const { return offset.has_value(); }
};

// A step of the PC's clock smaller than this between a frame's stamp and its measurement goes
// unseen; it costs that one measurement less than this.
constexpr std::chrono::milliseconds StepSeen{1};

// The clock's local `day` and `time` were true at `asOf` (the stamp of the frame's last byte
// on both of the PC's clocks); they are read in the PC's local zone. The PC's clock at that
// moment is the stamp's real-time reading, unless the PC's clock was stepped since (a step the
// panel made while the frame waited): then it is its reading now less the steady time since.
// Either way the result does not depend on when it is worked out.
FrameOffset frameOffset(const QDate &day, const QTime &time, const link::Instant &asOf,
                        const ClockReadings &now);

// A refusal as the user sees it: "Setting the PC's clock failed: <why>".
Status settingFailed(const QString &why);

} // namespace hv::pctime
