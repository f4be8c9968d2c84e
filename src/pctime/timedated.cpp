// SPDX-License-Identifier: MIT
#include "timedated.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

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

// The call's time ran out, or timedated went away before it replied: whether it acted is not
// known.
bool noAnswer(const QString &errorName)
{
    return errorName == QLatin1String("org.freedesktop.DBus.Error.NoReply") ||
           errorName == QLatin1String("org.freedesktop.DBus.Error.Timeout");
}

} // namespace

TimedatedClient::TimedatedClient(BusOpener bus, std::chrono::milliseconds timeout)
    : m_open(std::move(bus))
    , m_timeout(timeout)
{}

void TimedatedClient::stepBy(std::chrono::microseconds delta, Answered answered)
{
    if (!m_bus)
        m_bus = m_open();
    if (!m_bus->isConnected()) {
        answered({Outcome::Unavailable, m_bus->lastError().message()});
        return;
    }

    QDBusMessage call =
        QDBusMessage::createMethodCall(Service, Path, Interface, QStringLiteral("SetTime"));
    const bool relative = true;
    const bool interactive = true;
    call << static_cast<qlonglong>(delta.count()) << relative << interactive;
    call.setInteractiveAuthorizationAllowed(interactive);

    // Sent now, answered later: the window keeps running while polkit's prompt is up.
    const QDBusPendingCall pending = m_bus->asyncCall(call, static_cast<int>(m_timeout.count()));
    auto *watcher = new QDBusPendingCallWatcher(pending, &m_waiting);
    const auto sent = std::chrono::steady_clock::now();
    QObject::connect(
        watcher, &QDBusPendingCallWatcher::finished, watcher,
        [answered = std::move(answered), sent, timeout = m_timeout](QDBusPendingCallWatcher *done) {
            done->deleteLater();
            const QDBusMessage reply = done->reply();
            if (reply.type() == QDBusMessage::ReplyMessage) {
                answered({Outcome::Done, QString()});
                return;
            }
            const QString name = reply.errorName();
            const QString message = reply.errorMessage().isEmpty() ? name : reply.errorMessage();
            if (serviceAbsent(name)) {
                answered({Outcome::Unavailable, message});
            } else if (!noAnswer(name)) {
                answered({Outcome::Refused, message});
            } else if (std::chrono::steady_clock::now() - sent >= timeout * 9 / 10) {
                // The bus's own words for a timeout list every possible cause; ours name it.
                // (The event loop's timers may fire a little early.)
                answered({Outcome::NoAnswer,
                          QStringLiteral("systemd-timedated did not answer within %1 s")
                              .arg(static_cast<double>(timeout.count()) / 1000.0)});
            } else {
                answered(
                    {Outcome::NoAnswer,
                     QStringLiteral("systemd-timedated left without answering (%1)").arg(message)});
            }
        });
}

LinuxPcClock::LinuxPcClock(BusOpener bus, RealtimeSetter fallback, ClockReadings now,
                           std::chrono::milliseconds timeout)
    : m_timedated(std::move(bus), timeout)
    , m_fallback(std::move(fallback))
    , m_now(std::move(now))
{}

void LinuxPcClock::stepBy(microseconds delta, Done done)
{
    // Nothing to move: no step, and no bus at all.
    if (delta.count() == 0) {
        done(Status::success());
        return;
    }
    // The watcher that calls this belongs to m_timedated, a member: `this` outlives it.
    m_timedated.stepBy(delta, [this, delta,
                               done = std::move(done)](const TimedatedClient::Reply &reply) {
        switch (reply.outcome) {
        case TimedatedClient::Outcome::Done:
            done(Status::success());
            return;
        case TimedatedClient::Outcome::Refused:
            // A refusal by timedated is final: going round it would defeat polkit and NTP.
            done(settingFailed(reply.message));
            return;
        case TimedatedClient::Outcome::NoAnswer:
            // timedated is there and may still act: going round it could step the clock twice.
            done(settingFailed(reply.message + QStringLiteral("; the step counts as not made")));
            return;
        case TimedatedClient::Outcome::Unavailable:
            break;
        }
        // The clock and the PC have both moved on since the step was worked out, by the same
        // amount: the step still holds, from what the PC reads now.
        const Status set =
            m_fallback(m_now.system() + duration_cast<std::chrono::system_clock::duration>(delta));
        done(set.ok() ? set : settingFailed(set.description()));
    });
}

} // namespace hv::pctime
