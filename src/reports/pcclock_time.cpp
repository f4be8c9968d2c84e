// SPDX-License-Identifier: MIT
#include "pcclock_time.h"

#include <QDateTime>

namespace hv::reports {

namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;
using std::chrono::system_clock;

qint64 toEpochMsecs(system_clock::time_point t)
{
    // Floor, not truncation, so times before 1970 still land on the right local second.
    return std::chrono::floor<milliseconds>(t.time_since_epoch()).count();
}

} // namespace

ClockReadings ClockReadings::real()
{
    return {[] { return system_clock::now(); }, [] { return std::chrono::steady_clock::now(); }};
}

FrameOffset frameOffset(const QDate &day, const QTime &time, const link::Instant &asOf,
                        const ClockReadings &now)
{
    // Both clocks read together, once: a second reading would shift the result by the time
    // between the two.
    const system_clock::time_point pcNow = now.system();
    const auto sinceArrival =
        std::chrono::duration_cast<system_clock::duration>(now.steady() - asOf.monotonic);
    // The two clocks run at one rate; only a step of the PC's clock makes them disagree on the
    // time gone by.
    const auto stepped = (pcNow - asOf.realtime) - sinceArrival;

    FrameOffset result;
    result.pcAtArrival =
        std::chrono::abs(stepped) < StepSeen ? asOf.realtime : pcNow - sinceArrival;
    if (!day.isValid() || !time.isValid()) {
        result.refusal = QStringLiteral("the frame names no date and time");
        return result;
    }
    const QDateTime local(day, time, Qt::LocalTime);
    if (!local.isValid()) {
        result.refusal = QStringLiteral("%1 does not exist on %2 in the PC's time zone")
                             .arg(time.toString(QStringLiteral("HH:mm:ss")),
                                  day.toString(QStringLiteral("MM-dd-yyyy")));
        return result;
    }
    const system_clock::time_point clockAt(milliseconds(local.toMSecsSinceEpoch()));
    result.offset = std::chrono::duration_cast<microseconds>(clockAt - result.pcAtArrival);
    return result;
}

QString localText(system_clock::time_point t)
{
    return QDateTime::fromMSecsSinceEpoch(toEpochMsecs(t), Qt::LocalTime)
        .toString(QStringLiteral("MM-dd-yyyy HH:mm:ss"));
}

QDate localDate(system_clock::time_point t)
{
    return QDateTime::fromMSecsSinceEpoch(toEpochMsecs(t), Qt::LocalTime).date();
}

Status settingFailed(const QString &why)
{
    return Status::failure(QStringLiteral("Setting the PC's clock failed: %1").arg(why));
}

} // namespace hv::reports
