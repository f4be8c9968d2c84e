// SPDX-License-Identifier: MIT
#include "pcclock_time.h"

#include <QDateTime>

namespace hv::reports {

namespace {

using std::chrono::milliseconds;
using std::chrono::system_clock;

system_clock::time_point fromEpochMsecs(qint64 msecs)
{
    return system_clock::time_point(
        std::chrono::duration_cast<system_clock::duration>(milliseconds(msecs)));
}

qint64 toEpochMsecs(system_clock::time_point t)
{
    // Floor, not truncation, so times before 1970 still land on the right local second.
    return std::chrono::floor<milliseconds>(t.time_since_epoch()).count();
}

QString missingLocalTime(const QDate &date, const QTime &time)
{
    return QStringLiteral("%1 does not exist on %2 in the local time zone")
        .arg(time.toString(QStringLiteral("HH:mm:ss")),
             date.toString(QStringLiteral("MM-dd-yyyy")));
}

WantedTime refused(QString why)
{
    WantedTime w;
    w.refusal = std::move(why);
    return w;
}

} // namespace

ClockReadings ClockReadings::real()
{
    return {[] { return system_clock::now(); }, [] { return std::chrono::steady_clock::now(); }};
}

WantedTime wantedForTimeOfDay(const QTime &time, std::chrono::steady_clock::time_point asOf,
                              const ClockReadings &now)
{
    if (!time.isValid())
        return refused(QStringLiteral("the time of day is not valid"));

    // Both clocks read together, before the slow local-time arithmetic, so the step taken
    // from them is as true as the frame's arrival stamp.
    const system_clock::time_point current = now.system();
    const auto sinceTrue = std::chrono::duration_cast<system_clock::duration>(now.steady() - asOf);
    const QDate today = QDateTime::fromMSecsSinceEpoch(toEpochMsecs(current), Qt::LocalTime).date();
    const QDateTime local(today, time, Qt::LocalTime);
    if (!local.isValid())
        return refused(missingLocalTime(today, time));

    WantedTime w;
    w.readAt = current;
    w.utc = fromEpochMsecs(local.toMSecsSinceEpoch()) + sinceTrue;
    return w;
}

WantedTime wantedForDate(const QDate &date, const ClockReadings &now)
{
    if (!date.isValid())
        return refused(QStringLiteral("the date is not valid"));

    const system_clock::time_point current = now.system();
    const qint64 currentMsecs = toEpochMsecs(current);
    const QDateTime localNow = QDateTime::fromMSecsSinceEpoch(currentMsecs, Qt::LocalTime);
    const QDateTime local(date, localNow.time(), Qt::LocalTime);
    if (!local.isValid())
        return refused(missingLocalTime(date, localNow.time()));

    // Move by whole local days (and any change of UTC offset), keeping the sub-millisecond part.
    WantedTime w;
    w.readAt = current;
    w.utc = current + std::chrono::duration_cast<system_clock::duration>(
                          milliseconds(local.toMSecsSinceEpoch() - currentMsecs));
    return w;
}

Status settingFailed(const QString &what, const QString &why)
{
    return Status::failure(QStringLiteral("Setting the PC's %1 failed: %2").arg(what, why));
}

} // namespace hv::reports
