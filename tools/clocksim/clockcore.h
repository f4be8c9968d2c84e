// SPDX-License-Identifier: MIT
#pragma once

#include "commandparser.h"
#include "protocol.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

namespace hv::clocksim {

// Every setting the settings dump reports, as plain values (codes, not texts).
struct ClockSettings
{
    std::uint8_t zoneCode = 0;
    bool autoDst = false;
    std::uint8_t smpteMode = 0;   // 0 DF, 1 NDF, 2 EBU, 3 RT 30, 4 RT 25
    std::uint8_t smpteWindow = 0; // 0..7: 3, 4, 5, 6, 7, 8, 10, 12 frames
    std::uint8_t smpteDate = 0;   // 0 format L, 1 format E, 2 309M, 3 DOY
    bool kr1Hour24 = false;
    bool resyncEnabled = false;
    std::uint8_t resyncHours = 0;
    std::uint8_t resyncMinutes = 0;
    std::uint8_t resyncSeconds = 0;
    std::uint8_t milliCode = 50;   // offset (50 - code) * 10 ms
    std::uint8_t secondCode = 10;  // offset code - 10 s
    std::uint8_t syncPolarity = 0; // 0 high, 1 low
    std::array<std::uint8_t, 4> relayMinute{};
    std::array<std::uint8_t, 4> relaySecond{};
    std::uint8_t timeCode = 0; // 0 KR2, 1 KR1
    bool display24 = false;

    bool operator==(const ClockSettings &o) const;
};

// Factory settings: zone -5 (Eastern) with automatic DST, SMPTE DF, window 5 frames, date
// format L, KR1 24-hour, resync off at 00:00:00, both offsets zero (codes 50 and 10), sync
// polarity high, all four relays at 00:00, KR1 time code, 24-hour display.
ClockSettings factorySettings();

// One setting the clock keeps at a value whatever it is told, as a clock that keeps refusing a
// setting would: its settings dumps report that value, after any command and factory defaults.
struct StuckSetting
{
    QString name;  // "time-zone", "relay3-second", ...: one of stuckSettingNames()
    int value = 0; // the number as the settings dump carries it
};

// The settings a StuckSetting can name, in the order the dump carries them.
QStringList stuckSettingNames();
// Reads "NAME=VALUE" ("relay3-second=6"); false, with the reason, when NAME names no setting
// or VALUE does not fit the setting's bits in the dump.
bool parseStuckSetting(const QString &text, StuckSetting *out, QString *error = nullptr);

// What the clock's receiver holds after the messages it was passed.
struct GnssReceiver
{
    std::uint8_t mask = 0x03; // GPS + GLONASS until told otherwise
    std::uint8_t timeMode = 0;
    QDate date; // invalid until @@Gb
    bool savedToFlash = false;
    int accepted = 0;
    int rejected = 0;
};

// The custom DST table as uploaded; the clock stores it and leaves its meaning alone.
struct DstUpload
{
    std::array<std::uint8_t, std::size_t(kDstHeaderBytes)> header{};
    std::array<std::uint8_t, std::size_t(kDstTableBytes)> table{};
    // The header first, then each part of the table.
    std::array<bool, std::size_t(1 + kDstParts)> received{};
    bool complete() const
    {
        return std::all_of(received.begin(), received.end(), [](bool r) { return r; });
    }
};

// The clock without its line: settings, time keeping and the meaning of each command.
class ClockCore
{
public:
    explicit ClockCore(int model = 0);

    int model() const { return m_model; }
    ClockSettings &settings() { return m_settings; }
    const ClockSettings &settings() const { return m_settings; }
    const GnssReceiver &receiver() const { return m_receiver; }
    const DstUpload &dstUpload() const { return m_dst; }

    // The clock's own UTC is the host's UTC plus this offset.
    qint64 offsetMs() const { return m_offsetMs; }
    // Moves the clock's time by `ms`, as a clock set wrong or changed would be.
    void shift(qint64 ms) { m_offsetMs += ms; }
    // Moves the count by delta, kept within 6 to 14.
    void wanderSatellites(int delta);
    void setSatellites(int count) { m_satellites = count; }

    struct Outcome
    {
        QString words;
        bool accepted = false;
        bool dumpRequested = false;
    };
    // Applies one command received at host time hostUtcMs (ms since the epoch).
    Outcome apply(const Command &command, qint64 hostUtcMs);
    void restoreFactorySettings();
    // Keeps one setting at its value from now on (a name outside stuckSettingNames(): none).
    void setStuckSetting(const StuckSetting &stuck);

    QDateTime clockUtc(qint64 hostUtcMs) const;
    // Clock UTC moved to the configured zone, plus an hour while summer time applies.
    QDateTime clockLocal(qint64 hostUtcMs) const;
    TimePayload timePayload(qint64 hostUtcMs) const;
    DumpPayload dumpPayload() const;

private:
    Outcome applyCommand(const Command &command, qint64 hostUtcMs);
    // Puts the stuck setting back; true when it had to (the command tried to change it).
    bool restoreStuck();
    Outcome applyGnss(const QByteArray &message);
    Outcome applyStep(std::uint8_t code, std::uint8_t arg);
    Outcome applyOffset(std::uint8_t code, std::uint8_t arg);
    Outcome applyFlag(bool *target, std::uint8_t arg, const QString &what, const QString &off,
                      const QString &on);
    Outcome applyChoice(std::uint8_t *target, std::uint8_t arg, const QString &what,
                        const QStringList &names);

    int m_model = 0;
    ClockSettings m_settings;
    int m_stuckField = -1; // into the table of stuck-setting fields; -1 none
    int m_stuckValue = 0;
    GnssReceiver m_receiver;
    DstUpload m_dst;
    qint64 m_offsetMs = 0;
    int m_satellites = 9;
};

} // namespace hv::clocksim
