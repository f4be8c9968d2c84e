// SPDX-License-Identifier: MIT
#include "rtkit.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>

#include <algorithm>
#include <cstring>

namespace hv::link {

namespace {

const QString Service = QStringLiteral("org.freedesktop.RealtimeKit1");
const QString Path = QStringLiteral("/org/freedesktop/RealtimeKit1");

QString tr(const char *text)
{
    return QCoreApplication::translate("hv::link::Rtkit", text);
}

ReaderPriority normal(const QString &why)
{
    return {ReaderPriority::Kind::Normal, {}, why};
}

// Nobody answers for rtkit, as opposed to rtkit (or polkit for it) saying no.
bool absent(const QString &errorName)
{
    return errorName == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
           errorName == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner") ||
           errorName == QLatin1String("org.freedesktop.DBus.Error.UnknownObject") ||
           errorName.startsWith(QLatin1String("org.freedesktop.DBus.Error.Spawn."));
}

ReaderPriority failed(const QDBusMessage &reply)
{
    if (absent(reply.errorName()))
        return normal(tr("rtkit is not running on this machine"));
    if (reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NoReply"))
        return normal(tr("rtkit did not answer"));
    const QString words = reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage();
    return normal(tr("rtkit refused real-time priority (%1)").arg(words));
}

} // namespace

ReaderPriority askRtkit(long long tid, const QDBusConnection &bus, const SchedulerCalls &calls,
                        std::chrono::milliseconds timeout)
{
    if (!bus.isConnected()) {
        const QString why = bus.lastError().message();
        return normal(why.isEmpty() ? tr("no system bus to ask rtkit on")
                                    : tr("no system bus to ask rtkit on (%1)").arg(why));
    }
    const int ms = static_cast<int>(timeout.count());

    QDBusMessage getAll = QDBusMessage::createMethodCall(
        Service, Path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("GetAll"));
    getAll << Service;
    const QDBusMessage properties = bus.call(getAll, QDBus::Block, ms);
    if (properties.type() != QDBusMessage::ReplyMessage)
        return failed(properties);
    const QVariantMap limits = qdbus_cast<QVariantMap>(properties.arguments().value(0));
    const int most = limits.value(QStringLiteral("MaxRealtimePriority")).toInt();
    const qlonglong rtTime = limits.value(QStringLiteral("RTTimeUSecMax")).toLongLong();
    const int level = std::min(ReaderLevel, most);
    if (level < 1 || rtTime < 1)
        return normal(tr("rtkit grants no real-time priority here"));
    if (const int error = calls.limitRtTime(rtTime))
        return normal(tr("could not cap the real-time CPU time as rtkit demands: %1")
                          .arg(QString::fromLocal8Bit(std::strerror(error))));

    QDBusMessage make = QDBusMessage::createMethodCall(Service, Path, Service,
                                                       QStringLiteral("MakeThreadRealtime"));
    make << static_cast<qulonglong>(tid) << static_cast<uint>(level);
    const QDBusMessage reply = bus.call(make, QDBus::Block, ms);
    if (reply.type() != QDBusMessage::ReplyMessage)
        return failed(reply);
    return {ReaderPriority::Kind::Rtkit, QStringLiteral("SCHED_FIFO %1").arg(level), {}};
}

} // namespace hv::link
