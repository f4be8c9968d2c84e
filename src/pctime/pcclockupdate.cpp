// SPDX-License-Identifier: MIT
#include "pcclockupdate.h"

#include "common/localtime.h"
#include "pctime/earliestarrival.h"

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
    // A negative number brings its own minus sign from QString::number, so only the plus is added
    // here.
    const double s = static_cast<double>(d.count()) / 1e6;
    return (s >= 0 ? QStringLiteral("+") : QString()) + QString::number(s, 'f', 3) +
           QStringLiteral(" s");
}

QString utcOffsetText(int offsetSeconds)
{
    if (offsetSeconds == 0)
        return QStringLiteral("UTC");
    // The sign is taken off before the split, so hours and minutes both come out positive: -12600
    // s gives 210 minutes, then 3 and 30, printed as "UTC-03:30".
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
// Two clocks in different zones also differ by their ordinary error, so a step may miss the whole
// quarter hour by this much on either side.
constexpr std::chrono::minutes ZoneSlack{1};

// True when a step is what two time zones would make, whichever way it points. A step of 5 h 00
// min 20 s is 18020 s, 20.02 quarters, so 20 with 20 s left over: zones. One of 5 h 02 min leaves
// 120 s over, past the slack: not zones.
bool looksLikeZones(microseconds step)
{
    const microseconds size = magnitude(step);
    if (size > WidestZoneGap)
        return false;
    // A whole day is a date that is off (a stuck bit of the day, a date typed wrong), not two
    // zones: none are a day apart in the same instant of the clock's reach.
    if (magnitude(size - std::chrono::hours(24)) <= ZoneSlack)
        return false;
    // Rounded to the nearest quarter rather than down, so a step just short of one counts too: 870
    // s is 0.97 quarters, taken as 1 with 30 s missing. A small ordinary offset rounds to 0
    // quarters and is turned away below.
    const auto quarters = std::llround(static_cast<double>(size.count()) /
                                       static_cast<double>(microseconds(QuarterHour).count()));
    return quarters >= 1 && magnitude(size - quarters * microseconds(QuarterHour)) <= ZoneSlack;
}

// "+32.000 s", "-8 min 00 s": a change of the clock's time.
QString signedSpan(microseconds d)
{
    // spanText() drops the sign, so it is put in front here.
    return (d.count() < 0 ? QStringLiteral("-") : QStringLiteral("+")) + spanText(d);
}

// Names the set bits from 0x40 down to 0x01; bit 0x80 is never listed. 0x18 gives "one of bits
// 0x10, 0x08", and 0x08 alone gives "bit 0x08".
QString bitList(std::uint8_t bits)
{
    QStringList names;
    for (int bit = 0x40; bit != 0; bit >>= 1)
        if (bits & bit)
            names << QStringLiteral("0x%1").arg(bit, 2, 16, QLatin1Char('0'));
    return names.size() == 1
               ? QStringLiteral("bit %1").arg(names.front())
               : QStringLiteral("one of bits %1").arg(names.join(QStringLiteral(", ")));
}

// "bit 0x08 of the minutes read as 0, which a bit stuck at 1 never does"
QString needText(const ProofNeed &need)
{
    return QStringLiteral("%1 of %2 read as %3, which a bit stuck at %4 never does")
        .arg(bitList(need.bits), QLatin1String(fieldName(need.field)),
             need.asZero ? QStringLiteral("0") : QStringLiteral("1"),
             need.asZero ? QStringLiteral("1") : QStringLiteral("0"));
}

// The offset is the one in force at `pcAt`, not at the time of the call, so a change to or from
// summer time in between does not alter the text.
QString pcZoneText(std::chrono::system_clock::time_point pcAt)
{
    const qint64 pcMs =
        std::chrono::floor<std::chrono::milliseconds>(pcAt.time_since_epoch()).count();
    return utcOffsetText(QDateTime::fromMSecsSinceEpoch(pcMs, Qt::LocalTime).offsetFromUtc());
}

} // namespace

// Counting days and seconds in one number makes midnight an ordinary step: 23:59:59 and the next
// day's 00:00:00 differ by exactly 1, which is what confirm() compares.
std::optional<qint64> frameSeconds(const link::TimePayload &payload)
{
    const auto day = reports::frameDate(payload);
    const auto time = reports::frameTime(payload);
    if (!day || !time)
        return std::nullopt;
    return day->toJulianDay() * 86400 + time->msecsSinceStartOfDay() / 1000;
}

// Needs each frame in order of arrival, since it compares with the one just before. The gap may be
// 0.5 s to 1.5 s, both ends included.
bool FrameConfirmation::confirm(const link::TimePayload &payload,
                                std::chrono::steady_clock::time_point arrived)
{
    const std::optional<qint64> seconds = frameSeconds(payload);
    const auto gap = arrived - m_previousArrived;
    const bool confirmed = seconds && m_previous && *seconds == *m_previous + 1 &&
                           gap >= std::chrono::seconds(1) - Tolerance &&
                           gap <= std::chrono::seconds(1) + Tolerance;
    // Stored whether or not the frame was confirmed, so one damaged frame costs two: with seconds
    // 10, 11, 52, 13, 14 arriving, 52 and 13 both fail and 14 is confirmed by 13. A frame without
    // a value empties it, and the next one cannot be confirmed either.
    m_previous = seconds;
    m_previousArrived = arrived;
    return confirmed;
}

// decide() reads lateBy as soon as this is true, so it must stay false while lateBy is empty.
bool Measurement::late() const
{
    return EarliestArrival::late(lateBy);
}

bool Measurement::onTime() const
{
    return EarliestArrival::onTime(lateBy);
}

bool Measurement::mismatch() const
{
    // The two tests overlap but neither covers the other: 920 s is under LargeStep yet within a
    // minute of one quarter hour, while 2000 s is over LargeStep and near no quarter. ok() comes
    // first because offset is empty without it.
    return at.ok() && (magnitude(*at.offset) > LargeStep || looksLikeZones(*at.offset));
}

bool Measurement::zones() const
{
    return at.ok() && looksLikeZones(*at.offset);
}

PcClockKeeper::PcClockKeeper(QDate buildDay, ClockReadings now)
    : m_buildDay(buildDay)
    , m_now(std::move(now))
{}

// Builds the measurement in stages and returns at the first one that cannot be done; the later
// fields then keep their defaults. The reference returned is to m_last, which the next call
// overwrites and which decide() and dateRefusal() read.
const Measurement &PcClockKeeper::take(const reports::ClockReport &frame, bool confirmed,
                                       const link::Instant &asOf,
                                       std::optional<microseconds> lateBy)
{
    m_last = Measurement{};
    m_last.frame = frame;
    m_last.confirmed = confirmed;
    m_last.lateBy = lateBy;
    if (!confirmed || !frame.day || !frame.timeOfDay)
        return m_last;
    m_last.at = frameOffset(*frame.day, *frame.timeOfDay, asOf, m_now);
    // The refusal text stays in m_last.at, where decide() picks it up.
    if (!m_last.at.ok())
        return m_last;
    // The line is the clock's own time: the line delay, which the user may change, stays out.
    const auto clockAt =
        m_last.at.pcAtArrival +
        std::chrono::duration_cast<std::chrono::system_clock::duration>(*m_last.at.offset);
    *m_last.at.offset += m_lineDelay;
    // UTC here only keeps the date and time as the frame reads them; no summer time rule of the
    // PC's zone can shift or skip them.
    const QDateTime shown(*frame.day, *frame.timeOfDay, Qt::UTC);
    m_last.pcUnset = localDate(m_last.at.pcAtArrival) < m_buildDay;
    m_last.apart = apartText(*m_last.at.offset, shapeOf(shown, wallTime(m_last.at.pcAtArrival)));
    // Where within the second it came is not known yet: nothing can be said of its line.
    if (!lateBy)
        return m_last;
    // Late frames go to the proof as well, marked by the last field. The PC's clock is marked as
    // no reference when it is dated before the build.
    const TimeProof::Frame proofFrame{
        shown, clockAt, asOf.monotonic, m_last.at.pcAtArrival, !m_last.pcUnset, m_last.onTime()};
    switch (m_proof.take(proofFrame)) {
    case TimeProof::Verdict::Unproven:
        m_last.jump = m_proof.pending();
        break;
    case TimeProof::Verdict::Taken:
        // Kept in the keeper and not in m_last, which is rebuilt for every frame. If the proof is
        // completed by a late frame, the flag waits for the next frame that measured() accepts.
        m_provenUnsaid = true;
        m_last.proven = true;
        break;
    case TimeProof::Verdict::Agreed:
    case TimeProof::Verdict::Held:
        m_last.proven = true;
        break;
    }
    // Said with the first frame that is used: a late one may have shown the last proof.
    if (m_last.proven && m_last.measured()) {
        // Set on one frame per proof: the flag is cleared right after, so later frames that agree
        // with the proven time report false.
        m_last.jumpHeld = m_provenUnsaid;
        m_provenUnsaid = false;
    }
    return m_last;
}

// Both limits are themselves accepted. With a build day of June 10, a frame of June 9 passes and
// one of June 8 is refused; at the other end the same day 30 years on still passes.
QString PcClockKeeper::dateRefusal() const
{
    const Measurement &m = m_last;
    if (!m.frame.day)
        return QString();
    // A clock west of UTC may still be on the day before the build's (UTC) date.
    if (*m.frame.day < m_buildDay.addDays(-1))
        return QStringLiteral("the clock reports %1, earlier than this program").arg(m.frame.date);
    if (*m.frame.day > m_buildDay.addYears(LatestYearsAfterBuild))
        return QStringLiteral("the clock reports %1, more than %2 years after this program was "
                              "built (a receiver without a fix)")
            .arg(m.frame.date)
            .arg(LatestYearsAfterBuild);
    return QString();
}

// Checks run from whether the frame can be used at all to how large its step is, and the first
// that applies decides. Later ones lean on earlier ones, such as reading the offset only after
// ok(). Nothing is changed here, so asking again about the same frame gives the same answer.
UpdateDecision PcClockKeeper::decide() const
{
    const Measurement &m = m_last;
    if (!m.confirmed)
        return {UpdateAction::Wait,
                Hold::Unconfirmed,
                {},
                QStringLiteral("the clock's frames are not confirmed (a frame is trusted when the "
                               "one before it read one second less)")};
    // Its stamp says less of the clock's second than the earliest arrivals'; the next serves.
    if (m.late())
        return {UpdateAction::Wait,
                Hold::Late,
                {},
                QStringLiteral("the clock's frame came %1 ms behind the earliest of the last "
                               "minute; the next one is used")
                    .arg(static_cast<double>(m.lateBy->count()) / 1000.0, 0, 'f', 1)};
    if (!m.lateBy)
        return {UpdateAction::Wait,
                Hold::Arriving,
                {},
                QStringLiteral("too few frames yet to know when within the second they come "
                               "(%1 needed within %2 ms of each other)")
                    .arg(EarliestArrival::Vouching)
                    .arg(EarliestArrival::LateBeyond.count())};
    // Setting the PC from the 00:00:00 frame is avoided altogether; the next second serves.
    if (m.frame.midnight)
        return {UpdateAction::Wait,
                Hold::Midnight,
                {},
                QStringLiteral("the 00:00:00 frame is skipped; the next one is used")};
    // A refusal means the frame has a day and that it lies outside one of the two limits, so
    // comparing it with the build day is enough to tell which. Checked before the zone's refusal,
    // so a wrong date is reported as such.
    const QString refused = dateRefusal();
    if (!refused.isEmpty())
        return {UpdateAction::Refuse,
                *m.frame.day < m_buildDay ? Hold::BeforeBuild : Hold::FarAhead,
                {},
                refused.left(1).toUpper() + refused.mid(1) +
                    QStringLiteral("; the PC clock was left alone")};
    if (!m.at.ok())
        return {
            UpdateAction::Refuse, Hold::NoLocalTime, {}, settingFailed(m.at.refusal).description()};

    const microseconds step = *m.at.offset;
    // Comes before the size of the step is looked at, so the user is never asked about a time that
    // is not proven yet.
    if (m.jump)
        return {UpdateAction::Wait, Hold::Jumped, step, jumpText(*m.jump)};
    if (m.mismatch())
        return large(step);
    return {UpdateAction::Step, Hold::None, step, QString()};
}

// `step` is the clock minus the PC, while the text prints the PC minus the clock, hence the
// negation: a step of 18000 s reads as the PC being behind, with -18000.000 s.
QString PcClockKeeper::stepWords(microseconds step) const
{
    const Measurement &m = m_last;
    QString text = QStringLiteral("The clock reports %1 %2; the PC's clock read %3 at the same "
                                  "moment: %4 (PC - clock = %5).")
                       .arg(m.frame.date, m.frame.time, localText(m.at.pcAtArrival),
                            pcAgainstClock(step, m.apart), signedSeconds(-step));
    if (m.zones()) {
        text += QStringLiteral("\n\nThat is within a minute of a whole number of quarter hours: "
                               "the time zones of the clock and the PC most likely differ (%1).")
                    .arg(zoneMismatch(step, m_clockZone, m.at.pcAtArrival));
    }
    return text;
}

UpdateDecision PcClockKeeper::large(microseconds step) const
{
    // A PC dated before this program was built has plainly lost its time (a flat battery).
    if (m_last.pcUnset)
        return {UpdateAction::Step, Hold::None, step, QString()};
    // Compared with sign, and with the step the user answered about, not with the last frame's.
    // After 18000 s was left alone, 18050 s stays quiet and 18061 s is asked about again, so slow
    // drift does not carry the limit along.
    if (m_leftAlone && magnitude(step - *m_leftAlone) <= LeftAloneSlack)
        return {
            UpdateAction::Refuse, Hold::LeftAlone, step,
            QStringLiteral("left alone as you asked: %1").arg(pcAgainstClock(step, m_last.apart))};
    return {UpdateAction::Ask, Hold::TooLarge, step,
            stepWords(step) + QStringLiteral("\n\nSet the PC clock to the clock's time?")};
}

bool TroubleLatch::begins(const QString &trouble)
{
    // Only the latest trouble is remembered: A, A, B, A is shown for the first A, for B and for
    // the last A.
    if (m_current && *m_current == trouble)
        return false;
    m_current = trouble;
    return true;
}

QString spanText(microseconds span)
{
    const microseconds size = magnitude(span);
    // Rounded to the unit the text ends with: 10799.97 s is "3 h 00 min", not "2 h 59 min".
    const auto rounded = [&](microseconds unit) {
        // Adding half a unit before the integer division rounds to the nearest; this works because
        // `size` is never negative.
        return (size.count() + unit.count() / 2) / unit.count();
    };
    const qint64 ms = rounded(std::chrono::milliseconds(1));
    // Each limit is tested on the rounded value, so no text reads "60.000 s" or "60 min 00 s":
    // 59.9996 s rounds to 60000 ms and goes on to become "1 min 00 s".
    if (ms < 60000)
        return QString::number(static_cast<double>(ms) / 1000.0, 'f', 3) + QStringLiteral(" s");
    const qint64 total = rounded(seconds(1));
    if (total < 3600)
        return QStringLiteral("%1 min %2 s")
            .arg(total / 60)
            .arg(total % 60, 2, 10, QLatin1Char('0'));
    // Days are split off after rounding to minutes, so 86390 s becomes 1440 minutes and reads "1
    // day", not "23 h 60 min".
    const qint64 minutes = rounded(std::chrono::minutes(1));
    const qint64 days = minutes / 1440;
    const QString hm = QStringLiteral("%1 h %2 min")
                           .arg(minutes % 1440 / 60)
                           .arg(minutes % 60, 2, 10, QLatin1Char('0'));
    if (days == 0)
        return hm;
    const QString dayText =
        days == 1 ? QStringLiteral("1 day") : QStringLiteral("%1 days").arg(days);
    if (days < 365)
        return minutes % 1440 == 0 ? dayText : dayText + QLatin1Char(' ') + hm;
    // From 365 days on, only years are given, by the mean length of a calendar year: 19724 days
    // come to 54.
    const auto years = std::llround(static_cast<double>(days) / 365.2425);
    return QStringLiteral("about %1 years").arg(years);
}

QString durationText(seconds span)
{
    // Below a minute spanText() would add three decimals, "12.000 s" for 12 s.
    return span < seconds(60) ? QStringLiteral("%1 s").arg(span.count()) : spanText(span);
}

// `apart` replaces only the amount; the direction still comes from the sign of `offset`.
QString pcAgainstClock(microseconds offset, const QString &apart)
{
    return QStringLiteral("the PC is %1 %2 the clock")
        .arg(apart.isEmpty() ? spanText(offset) : apart,
             offset.count() > 0 ? QStringLiteral("behind") : QStringLiteral("ahead of"));
}

QString apartText(microseconds offset, const OffsetShape &shape)
{
    // The first month or year entry decides, and its sign is dropped because pcAgainstClock()
    // gives the direction. Other fields are passed over, leaving spanText() to word the offset.
    for (const FieldUnits &f : shape.fields) {
        const int n = std::abs(f.units);
        if (f.field == TimeField::Month)
            return n == 1 ? QStringLiteral("1 month") : QStringLiteral("%1 months").arg(n);
        if (f.field == TimeField::Year)
            return n == 1 ? QStringLiteral("1 year") : QStringLiteral("%1 years").arg(n);
    }
    return spanText(offset);
}

QString jumpText(const PendingLine &jump)
{
    const QString since = localText(jump.pcAt).mid(11);
    // Against the PC the direction is put in words, as spanText() has no sign; a jump of the clock
    // itself keeps its sign through signedSpan().
    QString text =
        jump.fromPc ? QStringLiteral("the clock reads %1 %2 the PC's clock since %3")
                          .arg(spanText(jump.size),
                               jump.size.count() >= 0 ? QStringLiteral("ahead of")
                                                      : QStringLiteral("behind"),
                               since)
                    : QStringLiteral("the clock jumped %1 at %2").arg(signedSpan(jump.size), since);
    QStringList shows;
    if (!jump.minuteShown)
        shows << QStringLiteral("a minute of them");
    for (const ProofNeed &need : jump.needs)
        shows << needText(need);
    text += QStringLiteral("; held until its own frames prove it");
    if (jump.unreferenced)
        text += QStringLiteral(" (the PC's clock, dated before this program, proves nothing)");
    text += QStringLiteral(": ") + shows.join(QStringLiteral(", and "));
    // Cut down to whole seconds before the comparison, so a time held for up to a second past the
    // limit still gets the "at most" wording.
    const auto held = std::chrono::duration_cast<seconds>(jump.heldFor);
    if (held <= jump.provenWithin)
        return text + QStringLiteral("; %1 of at most %2")
                          .arg(durationText(held), durationText(jump.provenWithin));
    return text + QStringLiteral("; %1 so far, where the clock's right time shows it within %2")
                      .arg(durationText(held), durationText(jump.provenWithin));
}

QString jumpHeldText()
{
    return QStringLiteral("the clock's time is proven by its own frames; the PC follows it");
}

QString zoneMismatch(microseconds step, std::optional<int> clockZone,
                     std::chrono::system_clock::time_point pcAt)
{
    // An empty result doubles as the answer that the step is not one of zones.
    if (!looksLikeZones(step))
        return QString();
    const QString pcZone = pcZoneText(pcAt);
    return clockZone ? QStringLiteral("the clock is set to %1, the PC keeps %2")
                           .arg(zoneCodeText(*clockZone), pcZone)
                     : QStringLiteral("the PC keeps %1").arg(pcZone);
}

// The low four bits are the hours, 0x10 means east and 0x20 adds half an hour. 53 is 0x35: 5
// hours, east, half, so 330 minutes and "UTC+05:30". Higher bits are ignored.
QString zoneCodeText(int zoneCode)
{
    const int hours = zoneCode & 0x0F;
    const bool east = (zoneCode & 0x10) != 0;
    const bool half = (zoneCode & 0x20) != 0;
    const int minutes = hours * 60 + (half ? 30 : 0);
    return utcOffsetText((east ? 1 : -1) * minutes * 60);
}

} // namespace hv::pctime
