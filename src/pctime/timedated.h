// SPDX-License-Identifier: MIT
#pragma once

#include "pctime/pcclock.h"
#include "pctime/pcclock_time.h"

#include <QDBusConnection>

#include <chrono>
#include <functional>
#include <optional>

namespace hv::pctime {

// Sets CLOCK_REALTIME to a UTC time: the way round timedated when it is not on the bus. Only
// the program itself builds the real one.
using RealtimeSetter = std::function<Status(std::chrono::system_clock::time_point utc)>;
// Connects to the bus timedated is on. Called when the first step is due, not before: a panel
// that never sets the clock never connects.
using BusOpener = std::function<QDBusConnection()>;

// Asks systemd-timedated to step the clock; polkit may ask the user for a password meanwhile.
class TimedatedClient
{
public:
    enum class Outcome { Done, Refused, Unavailable };
    struct Reply
    {
        Outcome outcome;
        QString message; // the service's (or the bus's) own words when not Done
    };

    // Long enough for a person to type a password into polkit's prompt.
    static constexpr std::chrono::milliseconds PromptTimeout = std::chrono::seconds(120);

    explicit TimedatedClient(BusOpener bus, std::chrono::milliseconds timeout = PromptTimeout);

    // Moves the clock by `delta` relative to whatever it reads when timedated acts, so time
    // spent at the password prompt does not make it late. The first call connects.
    Reply stepBy(std::chrono::microseconds delta);

private:
    BusOpener m_open;
    std::optional<QDBusConnection> m_bus;
    std::chrono::milliseconds m_timeout;
};

// The PC's clock on Linux: timedated on the bus `bus` opens, else `fallback`.
class LinuxPcClock : public PcClock
{
public:
    LinuxPcClock(BusOpener bus, RealtimeSetter fallback, ClockReadings now = ClockReadings::real());

    Status stepBy(std::chrono::microseconds delta) override;

private:
    TimedatedClient m_timedated;
    RealtimeSetter m_fallback;
    ClockReadings m_now;
};

} // namespace hv::pctime
