#pragma once

#include "link/status.h"

#include <QDate>
#include <QString>
#include <QTime>

#include <chrono>
#include <functional>
#include <optional>

namespace hv::reports {

// The two clocks the PC-clock arithmetic reads; tests put fixed readings in.
struct ClockReadings
{
    std::function<std::chrono::system_clock::time_point()> system;
    std::function<std::chrono::steady_clock::time_point()> steady;

    static ClockReadings real();
};

// "HH:MM:SS" with hours 00-23, minutes and seconds 00-59; nullopt for anything else.
std::optional<QTime> parseTimeOfDay(const QString &hhmmss);
// "MM-DD-YYYY" naming a real calendar day; nullopt for anything else.
std::optional<QDate> parseDate(const QString &mmddyyyy);

// Where the PC's clock should stand (UTC), or why no such time can be had.
struct WantedTime
{
    std::optional<std::chrono::system_clock::time_point> utc;
    QString refusal; // set when utc is not

    bool ok() const { return utc.has_value(); }
};

// Today's local date at `hhmmss`, plus the time that has passed on the steady clock since
// `asOf`, when the text was true.
WantedTime wantedForTimeOfDay(const QString &hhmmss, std::chrono::steady_clock::time_point asOf,
                              const ClockReadings &now);
// The local date `mmddyyyy` at the current local time of day.
WantedTime wantedForDate(const QString &mmddyyyy, const ClockReadings &now);

// A refusal as the user sees it: "Setting the PC's time failed: <why>" (`what` is "time" or
// "date").
Status settingFailed(const QString &what, const QString &why);

} // namespace hv::reports
