// SPDX-License-Identifier: MIT
#include "pcclockupdate.h"

#include <QDateTime>

#include <cmath>
#include <cstdlib>

namespace hv::reports {

namespace {

using std::chrono::duration_cast;
using std::chrono::microseconds;
using std::chrono::seconds;

microseconds magnitude(microseconds d)
{
    return d.count() < 0 ? -d : d;
}

QString signedSeconds(microseconds d)
{
    const double s = static_cast<double>(d.count()) / 1e6;
    return (s >= 0 ? QStringLiteral("+") : QString()) + QString::number(s, 'f', 3) +
           QStringLiteral(" s");
}

QString utcOffsetText(int offsetSeconds)
{
    if (offsetSeconds == 0)
        return QStringLiteral("UTC");
    const int minutes = std::abs(offsetSeconds) / 60;
    return QStringLiteral("UTC%1%2:%3")
        .arg(offsetSeconds < 0 ? QLatin1Char('-') : QLatin1Char('+'))
        .arg(minutes / 60, 2, 10, QLatin1Char('0'))
        .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

// Zone codes run from UTC-12 to UTC+12, so two zones are at most a day and two hours apart.
constexpr std::chrono::hours WidestZoneGap{26};
constexpr std::chrono::minutes HalfHour{30};
constexpr std::chrono::minutes ZoneSlack{1};

bool looksLikeZones(microseconds step)
{
    const microseconds size = magnitude(step);
    if (size > WidestZoneGap)
        return false;
    const auto halves = std::llround(static_cast<double>(size.count()) /
                                     static_cast<double>(microseconds(HalfHour).count()));
    return halves >= 1 && magnitude(size - halves * microseconds(HalfHour)) <= ZoneSlack;
}

} // namespace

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

bool Measurement::large() const
{
    return at.ok() && magnitude(*at.offset) > LargeStep;
}

PcClockKeeper::PcClockKeeper(QDate buildDay, ClockReadings now)
    : m_buildDay(buildDay)
    , m_now(std::move(now))
{}

const Measurement &PcClockKeeper::take(const ClockReport &frame, bool confirmed,
                                       const link::Instant &asOf)
{
    const int before = m_last.agreeing;
    m_last = Measurement{};
    m_last.frame = frame;
    m_last.confirmed = confirmed;
    if (confirmed && frame.day && frame.timeOfDay) {
        m_last.at = frameOffset(*frame.day, *frame.timeOfDay, asOf, m_now);
        if (m_last.at.ok())
            *m_last.at.offset += m_lineDelay;
    }
    if (!m_last.measured())
        return m_last;
    const microseconds offset = *m_last.at.offset;
    if (before > 0 && magnitude(offset - m_runStart) <= AgreeWithin) {
        m_last.agreeing = before + 1;
    } else {
        m_runStart = offset;
        m_last.agreeing = 1;
    }
    return m_last;
}

UpdateDecision PcClockKeeper::decide() const
{
    const Measurement &m = m_last;
    if (!m.confirmed)
        return {UpdateAction::Wait,
                Hold::Unconfirmed,
                {},
                QStringLiteral("the clock's frames are not confirmed (a frame is trusted when the "
                               "one before it read one second less)")};
    // Setting the PC from the 00:00:00 frame is avoided altogether; the next second serves.
    if (m.frame.midnight)
        return {UpdateAction::Wait,
                Hold::Midnight,
                {},
                QStringLiteral("the 00:00:00 frame is skipped; the next one is used")};
    // A clock west of UTC may still be on the day before the build's (UTC) date.
    if (m.frame.day && *m.frame.day < m_buildDay.addDays(-1))
        return {UpdateAction::Refuse,
                Hold::BeforeBuild,
                {},
                QStringLiteral("The clock reports %1, earlier than this program; the PC clock was "
                               "left alone")
                    .arg(m.frame.date)};
    if (!m.at.ok())
        return {
            UpdateAction::Refuse, Hold::NoLocalTime, {}, settingFailed(m.at.refusal).description()};

    const microseconds step = *m.at.offset;
    if (m_setThisRun && magnitude(step) > LastingStep && m.agreeing < AgreeingFrames)
        return {UpdateAction::Wait, Hold::Unsettled, step,
                QStringLiteral("waiting for %1 frames in a row to agree on a step of %2 (%3 so "
                               "far)")
                    .arg(AgreeingFrames)
                    .arg(signedSeconds(step))
                    .arg(m.agreeing)};
    if (magnitude(step) > LargeStep)
        return large(step);
    return {UpdateAction::Step, Hold::None, step, QString()};
}

UpdateDecision PcClockKeeper::large(microseconds step) const
{
    const Measurement &m = m_last;
    // A PC dated before this program was built has plainly lost its time (a flat battery).
    if (localDate(m_now.system()) < m_buildDay)
        return {UpdateAction::Step, Hold::None, step, QString()};
    if (m_leftAlone && magnitude(step - *m_leftAlone) <= LeftAloneSlack)
        return {UpdateAction::Refuse, Hold::LeftAlone, step,
                QStringLiteral("left alone as you asked: %1").arg(pcAgainstClock(step))};

    QString text = QStringLiteral("The clock reports %1 %2; the PC's clock read %3 at the same "
                                  "moment: %4 (%5).")
                       .arg(m.frame.date, m.frame.time, localText(m.at.pcAtArrival),
                            pcAgainstClock(step), signedSeconds(step));
    if (looksLikeZones(step)) {
        const qint64 pcMs =
            std::chrono::floor<std::chrono::milliseconds>(m.at.pcAtArrival.time_since_epoch())
                .count();
        const QString pcZone =
            utcOffsetText(QDateTime::fromMSecsSinceEpoch(pcMs, Qt::LocalTime).offsetFromUtc());
        text += QStringLiteral("\n\nThat is within a minute of a whole number of half hours: the "
                               "time zones of the clock and the PC most likely differ (");
        text += m_clockZone ? QStringLiteral("the clock is set to %1, the PC keeps %2)")
                                  .arg(zoneCodeText(*m_clockZone), pcZone)
                            : QStringLiteral("the PC keeps %1)").arg(pcZone);
        text += QLatin1Char('.');
    }
    text += QStringLiteral("\n\nSet the PC clock to the clock's time?");
    return {UpdateAction::Ask, Hold::TooLarge, step, text};
}

void PcClockKeeper::stepped()
{
    m_setThisRun = true;
    m_leftAlone.reset();
    // Offsets measured before the step say nothing of the PC after it.
    m_last.agreeing = 0;
}

bool TroubleLatch::begins(const QString &trouble)
{
    if (m_current && *m_current == trouble)
        return false;
    m_current = trouble;
    return true;
}

QString spanText(microseconds span)
{
    const microseconds size = magnitude(span);
    if (size < seconds(60))
        return QString::number(static_cast<double>(size.count()) / 1e6, 'f', 3) +
               QStringLiteral(" s");
    const qint64 total = duration_cast<seconds>(size).count();
    const qint64 days = total / 86400;
    const qint64 hours = total % 86400 / 3600;
    const qint64 minutes = total % 3600 / 60;
    if (total < 3600)
        return QStringLiteral("%1 min %2 s").arg(minutes).arg(total % 60, 2, 10, QLatin1Char('0'));
    const QString hm =
        QStringLiteral("%1 h %2 min").arg(hours).arg(minutes, 2, 10, QLatin1Char('0'));
    if (days == 0)
        return hm;
    if (days < 365)
        return QStringLiteral("%1 %2 %3").arg(days).arg(days == 1 ? "day" : "days", hm);
    const auto years = std::llround(static_cast<double>(days) / 365.2425);
    return QStringLiteral("about %1 years").arg(years);
}

QString pcAgainstClock(microseconds offset)
{
    return QStringLiteral("the PC is %1 %2 the clock")
        .arg(spanText(offset),
             offset.count() > 0 ? QStringLiteral("behind") : QStringLiteral("ahead of"));
}

QString zoneMismatch(microseconds step, std::optional<int> clockZone,
                     std::chrono::system_clock::time_point pcAt)
{
    if (!looksLikeZones(step))
        return QString();
    const qint64 pcMs =
        std::chrono::floor<std::chrono::milliseconds>(pcAt.time_since_epoch()).count();
    const QString pcZone =
        utcOffsetText(QDateTime::fromMSecsSinceEpoch(pcMs, Qt::LocalTime).offsetFromUtc());
    return clockZone ? QStringLiteral("the clock is set to %1, the PC keeps %2")
                           .arg(zoneCodeText(*clockZone), pcZone)
                     : QStringLiteral("the PC keeps %1").arg(pcZone);
}

QString zoneCodeText(int zoneCode)
{
    const int hours = zoneCode & 0x0F;
    const bool east = (zoneCode & 0x10) != 0;
    const bool half = (zoneCode & 0x20) != 0;
    const int minutes = hours * 60 + (half ? 30 : 0);
    return utcOffsetText((east ? 1 : -1) * minutes * 60);
}

} // namespace hv::reports
