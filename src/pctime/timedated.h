// SPDX-License-Identifier: MIT
#pragma once

#include "pctime/pcclock.h"
#include "pctime/pcclock_time.h"

#include <QDBusConnection>
#include <QObject>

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
// Nothing waits for the answer: the call is sent and its reply taken from the event loop.
class TimedatedClient
{
public:
    enum class Outcome {
        Done,
        Refused,     // timedated, or polkit for it, said no
        Unavailable, // nobody on the bus answers for timedated
        NoAnswer,    // the call's time ran out, or timedated left without a reply
    };
    struct Reply
    {
        Outcome outcome;
        QString message; // the service's (or the bus's) own words when not Done
    };
    using Answered = std::function<void(const Reply &)>;

    // Long enough for a person to type a password into polkit's prompt; a step is relative,
    // so one made late is no less right.
    static constexpr std::chrono::milliseconds PromptTimeout = std::chrono::seconds(120);

    explicit TimedatedClient(BusOpener bus, std::chrono::milliseconds timeout = PromptTimeout);

    // Asks timedated to move the clock by `delta` relative to whatever it reads when it acts,
    // so time spent at the password prompt does not make it late, and returns at once. The
    // first call connects. `answered` is called once from the event loop, or before this
    // returns when there is no bus at all; never after the client is gone.
    void stepBy(std::chrono::microseconds delta, Answered answered);

private:
    BusOpener m_open;
    std::optional<QDBusConnection> m_bus;
    std::chrono::milliseconds m_timeout;
    // Owns the watchers of the calls still waiting for their reply: they go with the client.
    QObject m_waiting;
};

// The PC's clock on Linux: timedated on the bus `bus` opens, else `fallback`.
class LinuxPcClock : public PcClock
{
public:
    LinuxPcClock(BusOpener bus, RealtimeSetter fallback, ClockReadings now = ClockReadings::real(),
                 std::chrono::milliseconds timeout = TimedatedClient::PromptTimeout);

    void stepBy(std::chrono::microseconds delta, Done done) override;

private:
    TimedatedClient m_timedated;
    RealtimeSetter m_fallback;
    ClockReadings m_now;
};

} // namespace hv::pctime
