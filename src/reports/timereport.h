// SPDX-License-Identifier: MIT
#pragma once

#include "link/receivewindow.h"

#include <QDate>
#include <QString>
#include <QTime>

#include <cstdint>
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
};
ClockReport clockReport(const link::TimePayload &payload);
// The values alone, without the texts.
std::optional<QTime> frameTime(const link::TimePayload &payload);
std::optional<QDate> frameDate(const link::TimePayload &payload);

// What Timedis shows: the date, five spaces, the time.
QString displayText(const ClockReport &report);

// The number of satellites, as SatNum shows it.
QString satelliteText(const link::TimePayload &payload);

// One step of the PC-update countdown: decrements `counter`; at 0 reloads it from `rate` and
// returns true (an update is due). Returns nullopt, leaving `counter` alone, when it would
// go below -32768.
std::optional<bool> countDown(std::int16_t &counter, std::int16_t rate);

} // namespace hv::reports
