// SPDX-License-Identifier: MIT
#pragma once

#include "link/receivewindow.h"

#include <QDate>
#include <QString>
#include <QTime>

#include <chrono>
#include <deque>
#include <optional>

namespace hv::reports {

// Decimal with a leading zero below 10: 5 -> "05", 42 -> "42", 123 -> "123".
QString twoDigit(int value);

// A time frame, decoded once: the texts the panel shows, and the values they stand for.
struct ClockReport
{
    QString time; // "HH:MM:SS"
    QString date; // "MM-DD-20YY"
    // Empty when the fields name no time of day (a minute of 123) or no calendar day.
    std::optional<QTime> timeOfDay;
    std::optional<QDate> day;
    // The frame reads exactly 00:00:00.
    bool midnight = false;
    // The frame is a leap second (see leapSecond()): shown as the clock sends it, with no time
    // of day, so nothing is stepped on it or fed from it.
    bool leapSecond = false;
};
ClockReport clockReport(const link::TimePayload &payload);
// The values alone, without the texts. A leap second has no time of day here: QTime has no
// second 60, and an inserted second is no ordinary one to measure or confirm by.
std::optional<QTime> frameTime(const link::TimePayload &payload);
std::optional<QDate> frameDate(const link::TimePayload &payload);

// A leap second as the clock counts it: 23:59:60 UTC on the last day of a month, seen in the
// clock's own zone. The zone lies a whole or half hour from UTC (a quarter hour is let in too),
// so the second 60 follows minute 59, 29, 44 or 14 of some hour, on the month's last day or,
// east of UTC, on the next month's first.
bool leapSecond(const link::TimePayload &payload);

// The most satellites any receiver tracks; a count above it is a damaged byte.
constexpr int MostSatellites = 99;

// A time frame carries no checksum, so a damaged byte shows only as a field no clock can send:
// a second or minute above 59 (a leap second apart), an hour above 23, a day that is not in the
// calendar (month 0 or above 12, 31 April, a year beyond the century) or, where
// `satellitesJudged`, more than MostSatellites satellites. Only a model that shows satellites
// reports a count; another model's byte means nothing (models::satellitesJudged()).
bool soundFrame(const link::TimePayload &payload, bool satellitesJudged);

// The damaged time frames of the last minute, counted for the time display's tool tip.
class DamagedFrames
{
public:
    static constexpr std::chrono::seconds Window{60};

    // One damaged frame; `timeOfDay` is the PC's, "14:07:08".
    void add(std::chrono::steady_clock::time_point at, const QString &timeOfDay);
    // "3 damaged frames in the last minute; last at 14:07:08"; empty when none is left in it.
    QString text(std::chrono::steady_clock::time_point now);

private:
    std::deque<std::chrono::steady_clock::time_point> m_at;
    QString m_lastAt;
};

// What Timedis shows: the date, five spaces, the time.
QString displayText(const ClockReport &report);

// The number of satellites, as SatNum shows it.
QString satelliteText(const link::TimePayload &payload);

} // namespace hv::reports
