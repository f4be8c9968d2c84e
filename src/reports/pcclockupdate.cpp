#include "pcclockupdate.h"

#include "pcclock.h"
#include "pcclock_time.h"

namespace hv::reports {

Status setPcTime(PcClock &clock, const ClockReport &report,
                 std::chrono::steady_clock::time_point asOf)
{
    if (!report.timeOfDay)
        return settingFailed(
            QStringLiteral("time"),
            QStringLiteral("\"%1\" is not a time of day (HH:MM:SS)").arg(report.time));
    return clock.setTime(*report.timeOfDay, asOf);
}

Status setPcDate(PcClock &clock, const ClockReport &report)
{
    if (!report.day)
        return settingFailed(
            QStringLiteral("date"),
            QStringLiteral("\"%1\" is not a calendar date (MM-DD-YYYY)").arg(report.date));
    return clock.setDate(*report.day);
}

} // namespace hv::reports
