// SPDX-License-Identifier: MIT
#include "pcclock_time.h"

#include <QDateTime>

#include <algorithm>
#include <vector>

namespace hv::pctime {

namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;
using std::chrono::system_clock;

// Every instant at which the PC's zone reads `day` `time`: none in the hour a change to summer
// time skips, two in the hour the change back repeats.
std::vector<qint64> localInstants(const QDate &day, const QTime &time)
{
    constexpr qint64 DayMs = 86400000;
    const qint64 wall = QDateTime(day, time, Qt::UTC).toMSecsSinceEpoch();
    std::vector<qint64> found;
    // The zone's offsets a day either side hold both sides of any change near that time.
    for (const qint64 probe : {wall - DayMs, wall, wall + DayMs}) {
        const qint64 t =
            wall -
            qint64(QDateTime::fromMSecsSinceEpoch(probe, Qt::LocalTime).offsetFromUtc()) * 1000;
        const QDateTime back = QDateTime::fromMSecsSinceEpoch(t, Qt::LocalTime);
        if (back.date() == day && back.time() == time &&
            std::find(found.begin(), found.end(), t) == found.end())
            found.push_back(t);
    }
    return found;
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
    const std::vector<qint64> instants = localInstants(day, time);
    if (instants.empty()) {
        result.refusal = QStringLiteral("%1 does not exist on %2 in the PC's time zone")
                             .arg(time.toString(QStringLiteral("HH:mm:ss")),
                                  day.toString(QStringLiteral("MM-dd-yyyy")));
        return result;
    }
    // A time the autumn's change repeats is read as whichever of the two is nearer the PC's.
    std::optional<microseconds> nearest;
    for (const qint64 ms : instants) {
        const system_clock::time_point clockAt{milliseconds(ms)};
        const auto offset = std::chrono::duration_cast<microseconds>(clockAt - result.pcAtArrival);
        if (!nearest || std::chrono::abs(offset) < std::chrono::abs(*nearest))
            nearest = offset;
    }
    result.offset = nearest;
    return result;
}

Status settingFailed(const QString &why)
{
    return Status::failure(QStringLiteral("Setting the PC's clock failed: %1").arg(why));
}

} // namespace hv::pctime
