#pragma once

#include "link/rxwindow.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace hv::reports {

// Decimal with a leading zero below 10: 5 -> "05", 42 -> "42", 123 -> "123".
QString twoDigit(int value);

// The clock's time "HH:MM:SS" and date "MM-DD-20YY" from a time frame's payload.
struct ClockText
{
    QString time;
    QString date;
};
ClockText clockText(const link::TimePayload &payload);

// What Timedis shows: the date, five spaces, the time.
QString displayText(const ClockText &text);

// The number of satellites, as SatNum shows it.
QString satelliteText(const link::TimePayload &payload);

// One step of the PC-update countdown: decrements `counter`; at 0 reloads it from `rate` and
// returns true (an update is due). Returns nullopt, leaving `counter` alone, when it would
// go below -32768.
std::optional<bool> countDown(std::int16_t &counter, std::int16_t rate);

} // namespace hv::reports
