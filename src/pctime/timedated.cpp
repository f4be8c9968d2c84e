// SPDX-License-Identifier: MIT
#include "timedated.h"

#include <QDBusMessage>

namespace hv::pctime {

namespace {

using std::chrono::duration_cast;
using std::chrono::microseconds;

const QString Service = QStringLiteral("org.freedesktop.timedate1");
const QString Path = QStringLiteral("/org/freedesktop/timedate1");
const QString Interface = QStringLiteral("org.freedesktop.timedate1");

// Errors that mean nobody on the bus will answer for timedated, as opposed to timedated
// (or polkit on its behalf) saying no. A failed activation counts as absent: on machines
// without systemd the bus knows the name but cannot start it.
bool serviceAbsent(const QString &errorName)
{
    return errorName == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
           errorName == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner") ||
           errorName.startsWith(QLatin1String("org.freedesktop.DBus.Error.Spawn."));
}

} // namespace

TimedatedClient::TimedatedClient(BusOpener bus, std::chrono::milliseconds timeout)
    : m_open(std::move(bus))
    , m_timeout(timeout)
{}

TimedatedClient::Reply TimedatedClient::stepBy(std::chrono::microseconds delta)
{
    if (!m_bus)
        m_bus = m_open();
    if (!m_bus->isConnected())
        return {Outcome::Unavailable, m_bus->lastError().message()};

    QDBusMessage call =
        QDBusMessage::createMethodCall(Service, Path, Interface, QStringLiteral("SetTime"));
    const bool relative = true;
    const bool interactive = true;
    call << static_cast<qlonglong>(delta.count()) << relative << interactive;
    call.setInteractiveAuthorizationAllowed(interactive);

    // BlockWithGui keeps the window painting while polkit's prompt is up.
    const QDBusMessage reply =
        m_bus->call(call, QDBus::BlockWithGui, static_cast<int>(m_timeout.count()));
    if (reply.type() == QDBusMessage::ReplyMessage)
        return {Outcome::Done, QString()};

    const QString name = reply.errorName();
    const QString message = reply.errorMessage().isEmpty() ? name : reply.errorMessage();
    return {serviceAbsent(name) ? Outcome::Unavailable : Outcome::Refused, message};
}

LinuxPcClock::LinuxPcClock(BusOpener bus, RealtimeSetter fallback, ClockReadings now)
    : m_timedated(std::move(bus))
    , m_fallback(std::move(fallback))
    , m_now(std::move(now))
{}

Status LinuxPcClock::stepBy(microseconds delta)
{
    // Nothing to move: no step, and no bus at all.
    if (delta.count() == 0)
        return Status::success();
    const TimedatedClient::Reply reply = m_timedated.stepBy(delta);
    if (reply.outcome == TimedatedClient::Outcome::Done)
        return Status::success();
    // A refusal by timedated is final: going round it would defeat polkit and NTP.
    if (reply.outcome == TimedatedClient::Outcome::Refused)
        return settingFailed(reply.message);

    // The clock and the PC have both moved on since the step was worked out, by the same
    // amount: the step still holds, from what the PC reads now.
    const Status set =
        m_fallback(m_now.system() + duration_cast<std::chrono::system_clock::duration>(delta));
    return set.ok() ? set : settingFailed(set.description());
}

} // namespace hv::pctime
