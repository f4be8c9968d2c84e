#pragma once

#include "link/status.h"

#include <QString>

#include <chrono>
#include <memory>

namespace hv::reports {

// The seam to the PC's own clock, in local time.
class PcClock
{
public:
    virtual ~PcClock() = default;

    // Sets the local time of day to `hhmmss` ("14:07:05"), keeping the local date. The value
    // was true at `asOf`; the time that has passed since then is added.
    virtual Status setTime(const QString &hhmmss, std::chrono::steady_clock::time_point asOf) = 0;
    // Sets the local date to `mmddyyyy` ("03-09-2025"), keeping the local time of day.
    virtual Status setDate(const QString &mmddyyyy) = 0;
};

// The platform's clock: systemd-timedated (else clock_settime) on Linux, SetLocalTime on Windows.
std::unique_ptr<PcClock> makeSystemClock();

} // namespace hv::reports
