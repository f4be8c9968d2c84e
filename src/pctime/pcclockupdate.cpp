// SPDX-License-Identifier: MIT
#include "pcclockupdate.h"

#include "common/localtime.h"
#include "pctime/usualarrival.h"

#include <QDateTime>

#include <cmath>
#include <cstdlib>

namespace hv::pctime {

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
// Zones keep whole, half and quarter hours (Nepal +05:45, the Chatham Islands +12:45).
constexpr std::chrono::minutes QuarterHour{15};
constexpr std::chrono::minutes ZoneSlack{1};

bool looksLikeZones(microseconds step)
{
    const microseconds size = magnitude(step);
    if (size > WidestZoneGap)
        return false;
    const auto quarters = std::llround(static_cast<double>(size.count()) /
                                       static_cast<double>(microseconds(QuarterHour).count()));
    return quarters >= 1 && magnitude(size - quarters * microseconds(QuarterHour)) <= ZoneSlack;
}

QString pcZoneText(std::chrono::system_clock::time_point pcAt)
{
    const qint64 pcMs =
        std::chrono::floor<std::chrono::milliseconds>(pcAt.time_since_epoch()).count();
    return utcOffsetText(QDateTime::fromMSecsSinceEpoch(pcMs, Qt::LocalTime).offsetFromUtc());
}

} // namespace

std::optional<qint64> frameSeconds(const link::TimePayload &payload)
{
    const auto day = reports::frameDate(payload);
    const auto time = reports::frameTime(payload);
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

bool Measurement::late() const
{
    return UsualArrival::late(lateBy);
}

bool Measurement::mismatch() const
{
    return at.ok() && (magnitude(*at.offset) > LargeStep || looksLikeZones(*at.offset));
}

PcClockKeeper::PcClockKeeper(QDate buildDay, ClockReadings now)
    : m_buildDay(buildDay)
    , m_now(std::move(now))
{}

const Measurement &PcClockKeeper::take(const reports::ClockReport &frame, bool confirmed,
                                       const link::Instant &asOf,
                                       std::optional<microseconds> lateBy)
{
    m_last = Measurement{};
    m_last.frame = frame;
    m_last.confirmed = confirmed;
    m_last.lateBy = lateBy;
    if (!confirmed || m_last.late() || !frame.day || !frame.timeOfDay)
        return m_last;
    m_last.at = frameOffset(*frame.day, *frame.timeOfDay, asOf, m_now);
    if (!m_last.at.ok())
        return m_last;
    // The line is the clock's own time: the line delay, which the user may change, stays out.
    const auto clockAt =
        m_last.at.pcAtArrival +
        std::chrono::duration_cast<std::chrono::system_clock::duration>(*m_last.at.offset);
    *m_last.at.offset += m_lineDelay;
    if (m_pcHeldAtStart && !m_timeline.holding())
        m_timeline.holdPc(m_last.at.pcAtArrival, asOf.monotonic);
    switch (m_timeline.take(clockAt, asOf.monotonic, m_last.at.pcAtArrival)) {
    case ClockTimeline::Verdict::Jumped:
        m_last.jump = m_timeline.jump();
        break;
    case ClockTimeline::Verdict::Followed:
        m_last.jumpHeld = true;
        break;
    case ClockTimeline::Verdict::Free:
    case ClockTimeline::Verdict::OnLine:
        break;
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
    // Its stamp says less of the clock's second than usual; the next frame serves.
    if (m.late())
        return {UpdateAction::Wait,
                Hold::Late,
                {},
                QStringLiteral("the clock's frame came %1 ms later than usual; the next one is "
                               "used")
                    .arg(static_cast<double>(m.lateBy->count()) / 1000.0, 0, 'f', 1)};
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
    if (m.jump)
        return jumped(step);
    if (m.mismatch())
        return large(step);
    return {UpdateAction::Step, Hold::None, step, QString()};
}

QString PcClockKeeper::stepWords(microseconds step) const
{
    const Measurement &m = m_last;
    QString text = QStringLiteral("The clock reports %1 %2; the PC's clock read %3 at the same "
                                  "moment: %4 (%5).")
                       .arg(m.frame.date, m.frame.time, localText(m.at.pcAtArrival),
                            pcAgainstClock(step), signedSeconds(step));
    if (looksLikeZones(step)) {
        text += QStringLiteral("\n\nThat is within a minute of a whole number of quarter hours: "
                               "the time zones of the clock and the PC most likely differ (%1).")
                    .arg(zoneMismatch(step, m_clockZone, m.at.pcAtArrival));
    }
    return text;
}

UpdateDecision PcClockKeeper::large(microseconds step) const
{
    // A PC dated before this program was built has plainly lost its time (a flat battery).
    if (localDate(m_now.system()) < m_buildDay)
        return {UpdateAction::Step, Hold::None, step, QString()};
    if (m_leftAlone && magnitude(step - *m_leftAlone) <= LeftAloneSlack)
        return {UpdateAction::Refuse, Hold::LeftAlone, step,
                QStringLiteral("left alone as you asked: %1").arg(pcAgainstClock(step))};
    return {UpdateAction::Ask, Hold::TooLarge, step,
            stepWords(step) + QStringLiteral("\n\nSet the PC clock to the clock's time?")};
}

UpdateDecision PcClockKeeper::jumped(microseconds step) const
{
    const ClockJump &jump = *m_last.jump;
    if (m_jumpWaits && magnitude(step - *m_jumpWaits) <= LeftAloneSlack)
        return {UpdateAction::Wait, Hold::Jumped, step, jumpText(jump)};
    const QString text =
        QStringLiteral("The clock's time jumped %1 at %2, and the PC follows such a change only "
                       "once it has held for %3 min (%4 s so far): a stuck bit or a damaged "
                       "byte moves the clock's time too.\n\n")
            .arg(signedSeconds(jump.size), localText(jump.pcAt).mid(11))
            .arg(ClockTimeline::LastingTime.count() / 60)
            .arg(std::chrono::duration_cast<seconds>(jump.held).count()) +
        stepWords(step) + QStringLiteral("\n\nSet the PC clock to the clock's time now?");
    return {UpdateAction::Ask, Hold::Jumped, step, text};
}

void PcClockKeeper::setPcHeldAtStart(bool on)
{
    m_pcHeldAtStart = on;
    // Stepping sets the PC from the clock: the PC's own time is no line to keep to.
    if (!on && m_timeline.holdingPc())
        m_timeline.release();
}

void PcClockKeeper::stepped()
{
    m_setThisRun = true;
    m_leftAlone.reset();
    m_timeline.hold();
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

QString jumpText(const ClockJump &jump)
{
    return (jump.fromPc ? QStringLiteral("the clock reads %1 from the PC's clock since %2; "
                                         "waiting until it holds (%3 of %4 s)")
                        : QStringLiteral("the clock jumped %1 at %2; waiting until it holds (%3 "
                                         "of %4 s)"))
        .arg(signedSeconds(jump.size), localText(jump.pcAt).mid(11))
        .arg(std::chrono::duration_cast<seconds>(jump.held).count())
        .arg(ClockTimeline::LastingTime.count());
}

QString jumpHeldText()
{
    return QStringLiteral("the clock's new time has held for %1 s; the PC follows it")
        .arg(ClockTimeline::LastingTime.count());
}

QString zoneMismatch(microseconds step, std::optional<int> clockZone,
                     std::chrono::system_clock::time_point pcAt)
{
    if (!looksLikeZones(step))
        return QString();
    const QString pcZone = pcZoneText(pcAt);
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

} // namespace hv::pctime
