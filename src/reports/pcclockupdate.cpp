// SPDX-License-Identifier: MIT
#include "pcclockupdate.h"

#include "pcclock.h"
#include "pcclock_time.h"

namespace hv::reports {

std::optional<qint64> frameSeconds(const link::TimePayload &payload)
{
    const auto day = frameDate(payload);
    const auto time = frameTime(payload);
    if (!day || !time)
        return std::nullopt;
    return day->toJulianDay() * 86400 + time->msecsSinceStartOfDay() / 1000;
}

bool FrameConfirmation::confirm(const link::TimePayload &payload,
                                std::chrono::steady_clock::time_point arrived)
{
    const std::optional<qint64> seconds = frameSeconds(payload);
    const auto gap = arrived - m_previousArrived;
    const bool confirmed = seconds && m_previous && *seconds == *m_previous + 1 &&
                           gap >= std::chrono::seconds(1) - Tolerance &&
                           gap <= std::chrono::seconds(1) + Tolerance;
    m_previous = seconds;
    m_previousArrived = arrived;
    return confirmed;
}

void updatePcClock(PcClock &clock, const ClockReport &frame,
                   std::chrono::steady_clock::time_point asOf, const QDate &earliest,
                   const std::function<void(const Status &)> &report)
{
    if (frame.day && *frame.day < earliest) {
        report(Status::failure(
            QStringLiteral("The clock reports %1, earlier than this program; the PC clock was "
                           "left alone")
                .arg(frame.date)));
        return;
    }
    if (!frame.midnight)
        report(setPcTime(clock, frame, asOf));
    report(setPcDate(clock, frame));
}

Status setPcTime(PcClock &clock, const ClockReport &frame,
                 std::chrono::steady_clock::time_point asOf)
{
    if (!frame.timeOfDay)
        return settingFailed(
            QStringLiteral("time"),
            QStringLiteral("\"%1\" is not a time of day (HH:MM:SS)").arg(frame.time));
    return clock.setTime(*frame.timeOfDay, asOf);
}

Status setPcDate(PcClock &clock, const ClockReport &frame)
{
    if (!frame.day)
        return settingFailed(
            QStringLiteral("date"),
            QStringLiteral("\"%1\" is not a calendar date (MM-DD-YYYY)").arg(frame.date));
    return clock.setDate(*frame.day);
}

} // namespace hv::reports
