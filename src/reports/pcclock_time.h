// SPDX-License-Identifier: MIT
#pragma once

#include "common/status.h"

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

// Where the PC's clock should stand (UTC), or why no such time can be had.
struct WantedTime
{
    std::optional<std::chrono::system_clock::time_point> utc;
    QString refusal; // set when utc is not
    // The one reading of the PC's clock `utc` was worked out from: the step to take is
    // `*utc - readAt`. A second reading would step the clock back by the time between the two.
    std::chrono::system_clock::time_point readAt{};

    bool ok() const { return utc.has_value(); }
    std::chrono::system_clock::duration step() const { return *utc - readAt; }
};

// Today's local date at `time`, plus the time that has passed on the steady clock since
// `asOf`, when the time was true.
WantedTime wantedForTimeOfDay(const QTime &time, std::chrono::steady_clock::time_point asOf,
                              const ClockReadings &now);
// The local `date` at the current local time of day.
WantedTime wantedForDate(const QDate &date, const ClockReadings &now);

// A refusal as the user sees it: "Setting the PC's time failed: <why>" (`what` is "time" or
// "date").
Status settingFailed(const QString &what, const QString &why);

} // namespace hv::reports
