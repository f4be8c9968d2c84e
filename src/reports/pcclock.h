// SPDX-License-Identifier: MIT
#pragma once

#include "common/status.h"

#include <QDate>
#include <QTime>

#include <chrono>

namespace hv::reports {

// The seam to the PC's own clock, in local time. It takes decoded values: what the clock's
// bytes mean is settled before anything reaches the PC.
class PcClock
{
public:
    virtual ~PcClock() = default;

    // Sets the local time of day to `time`, keeping the local date. The value was true at
    // `asOf`; the time that has passed since then is added.
    virtual Status setTime(const QTime &time, std::chrono::steady_clock::time_point asOf) = 0;
    // Sets the local date to `date`, keeping the local time of day.
    virtual Status setDate(const QDate &date) = 0;
};

} // namespace hv::reports
