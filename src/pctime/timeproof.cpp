// SPDX-License-Identifier: MIT
#include "timeproof.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace hv::pctime {

namespace {

using std::chrono::duration_cast;
using std::chrono::microseconds;
using std::chrono::milliseconds;
using std::chrono::seconds;
using std::chrono::steady_clock;
using std::chrono::system_clock;

// Six bits hold 0 to 59, and a full minute reads each of them both as 0 and as 1.
constexpr std::uint8_t AllSecondsBits = 0x3F;
// Must match the number of TimeField values and the length of seenZero and seenOne in Run, which
// take() indexes by field.
constexpr int FieldCount = 6;

microseconds magnitude(microseconds d)
{
    return d.count() < 0 ? -d : d;
}

int fieldValue(const QDateTime &t, TimeField field)
{
    switch (field) {
    case TimeField::Seconds:
        return t.time().second();
    case TimeField::Minutes:
        return t.time().minute();
    case TimeField::Hours:
        return t.time().hour();
    case TimeField::Day:
        return t.date().day();
    case TimeField::Month:
        return t.date().month();
    case TimeField::Year:
        return t.date().year() % 100;
    }
    return 0;
}

// The start of the field's next unit after `t`: the next minute, hour, day, month or year.
QDateTime nextUnit(const QDateTime &t, TimeField field)
{
    const QDate d = t.date();
    const QTime time = t.time();
    switch (field) {
    case TimeField::Seconds:
        return t.addSecs(1);
    case TimeField::Minutes:
        // Cut to the start of the minute before adding, so 12:34:56 gives 12:35:00, the first
        // moment the new value can be read.
        return QDateTime(d, QTime(time.hour(), time.minute()), Qt::UTC).addSecs(60);
    case TimeField::Hours:
        return QDateTime(d, QTime(time.hour(), 0), Qt::UTC).addSecs(3600);
    case TimeField::Day:
        return QDateTime(d.addDays(1), QTime(0, 0), Qt::UTC);
    case TimeField::Month:
        // Goes by way of day 1, which every month has: adding a month to the 31st could land on a
        // shorter month's last day.
        return QDateTime(QDate(d.year(), d.month(), 1).addMonths(1), QTime(0, 0), Qt::UTC);
    case TimeField::Year:
        return QDateTime(QDate(d.year() + 1, 1, 1), QTime(0, 0), Qt::UTC);
    }
    return t;
}

bool meets(int value, const ProofNeed &need)
{
    // The complement turns a bit read as 0 into a 1, so one test serves both kinds of need. One
    // bit is enough: a value of 4 meets bits 5 as zero through bit 0.
    const int state = need.asZero ? ~value : value;
    return (state & need.bits) != 0;
}

} // namespace

QDateTime wallTime(system_clock::time_point t)
{
    const qint64 ms = std::chrono::floor<milliseconds>(t.time_since_epoch()).count();
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime);
    // The local reading is relabelled as UTC, not converted, so subtracting two such times
    // compares what the wall clocks show.
    return QDateTime(local.date(), local.time(), Qt::UTC);
}

const char *fieldName(TimeField field)
{
    switch (field) {
    case TimeField::Seconds:
        return "the seconds";
    case TimeField::Minutes:
        return "the minutes";
    case TimeField::Hours:
        return "the hours";
    case TimeField::Day:
        return "the day";
    case TimeField::Month:
        return "the month";
    case TimeField::Year:
        return "the year";
    }
    return "";
}

OffsetShape shapeOf(const QDateTime &shown, const QDateTime &reference)
{
    OffsetShape shape;
    // To the nearest second, half a second up, before the epoch as after it.
    const qint64 halfUp = reference.toMSecsSinceEpoch() + 500;
    // Integer division truncates towards zero, so negative values are floored by hand: a reference
    // at -1600 ms gives halfUp -1100 and then -(2099 / 1000), which is -2 s.
    const qint64 wholeSeconds = halfUp >= 0 ? halfUp / 1000 : -((-halfUp + 999) / 1000);
    const QDateTime r = QDateTime::fromMSecsSinceEpoch(wholeSeconds * 1000, Qt::UTC);
    const qint64 d = r.secsTo(shown);
    if (d == 0) {
        shape.agrees = true;
        return shape;
    }
    const qint64 size = std::llabs(d);
    if (size <= 59)
        shape.fields.push_back({TimeField::Seconds, int(d)});
    // Whole units only: 120 s is 2 minutes, while 90 s fits no field and so brings no needs.
    if (d % 60 == 0 && size / 60 <= 59)
        shape.fields.push_back({TimeField::Minutes, int(d / 60)});
    if (d % 3600 == 0 && size / 3600 <= 23)
        shape.fields.push_back({TimeField::Hours, int(d / 3600)});
    if (d % 86400 == 0 && size / 86400 <= 30)
        shape.fields.push_back({TimeField::Day, int(d / 86400)});
    const QDate a = shown.date();
    const QDate b = r.date();
    // Months differ in length, so they are compared by calendar fields. An offset can be listed
    // twice: 1 May against 1 April is both 30 days and one month.
    if (shown.time() == r.time() && a.day() == b.day()) {
        if (a.year() == b.year() && a.month() != b.month())
            shape.fields.push_back({TimeField::Month, a.month() - b.month()});
        // The frame's year is two digits of this century: only a time of it can be read as
        // another year of it by a bit of that byte.
        if (a.month() == b.month() && a.year() != b.year() && b.year() >= 2000 && b.year() <= 2099)
            shape.fields.push_back({TimeField::Year, a.year() - b.year()});
    }
    return shape;
}

std::vector<ProofNeed> needsFor(const OffsetShape &shape)
{
    std::vector<ProofNeed> needs;
    for (const FieldUnits &f : shape.fields) {
        // The minute's carries read every bit of the seconds both ways already.
        if (f.field == TimeField::Seconds)
            continue;
        // Bits stuck at 1 that add 5 units must include bits 4 and 1, so either of them read as 0
        // rules the fault out. A clock that is behind needs a bit read as 1 instead.
        needs.push_back({f.field, std::uint8_t(std::abs(f.units)), f.units > 0});
    }
    return needs;
}

seconds TimeProof::provenWithin(const QDateTime &firstShown, const std::vector<ProofNeed> &needs)
{
    qint64 longest = 0;
    // The minute's carries: at most a minute and a second from any start.
    std::uint8_t zero = 0;
    std::uint8_t one = 0;
    bool carried = false;
    // Plays the coming seconds through the test of minuteShown(). A start at :00 takes 32 s, until
    // bit 32 first reads 1; a start at :33 takes 27 s, until the next :00.
    for (qint64 i = 0; i <= 120; ++i) {
        const int s = firstShown.addSecs(i).time().second();
        zero |= std::uint8_t(~s) & AllSecondsBits;
        one |= std::uint8_t(s);
        carried = carried || s == 0;
        if (carried && zero == AllSecondsBits && one == AllSecondsBits) {
            longest = i;
            break;
        }
    }
    for (const ProofNeed &need : needs) {
        // Each unit in turn from the first frame's, at its first frame, until one serves.
        QDateTime t = firstShown;
        for (int unit = 0; unit < 200 && !meets(fieldValue(t, need.field), need); ++unit)
            t = nextUnit(t, need.field);
        // The needs are waited for side by side, so the longest wait counts and not their sum.
        longest = std::max(longest, firstShown.secsTo(t));
    }
    return seconds(longest);
}

bool TimeProof::Run::minuteShown() const
{
    const int s = int(TimeField::Seconds);
    // A :00 frame reads all six bits as 0 at once; the ones have to be gathered from other frames
    // of the run.
    return carried && (seenZero[s] & AllSecondsBits) == AllSecondsBits &&
           (seenOne[s] & AllSecondsBits) == AllSecondsBits;
}

bool TimeProof::Run::met(const ProofNeed &need) const
{
    const int f = int(need.field);
    return ((need.asZero ? seenZero[f] : seenOne[f]) & need.bits) != 0;
}

bool TimeProof::keepsTo(const Line &line, microseconds value, steady_clock::time_point arrived)
{
    const double since = std::chrono::duration<double>(arrived - line.seen).count();
    // After 100 s of silence the line is 50 ms wider, 550 ms in all; from 800 s on it stays at 900
    // ms. An arrival before the line's last one adds nothing.
    const auto drift =
        std::min(microseconds(std::llround(std::max(since, 0.0) * DriftPerSecond * 1e6)),
                 microseconds(MostDrift));
    return magnitude(value - line.value) <= microseconds(Tolerance) + drift;
}

TimeProof::Run TimeProof::startRun(const Frame &frame, microseconds value) const
{
    Run run;
    run.line = Line{value, frame.arrived};
    run.since = frame.arrived;
    run.pcAt = frame.pcAt;
    const microseconds arrivedUs = duration_cast<microseconds>(frame.arrived.time_since_epoch());
    const microseconds pcLine =
        duration_cast<microseconds>(frame.pcAt.time_since_epoch()) - arrivedUs;
    // Both candidates are a time minus the monotonic clock, like value, so they can be subtracted
    // whenever each was taken.
    const microseconds reference = m_held ? m_held->value : pcLine;
    run.size = value - reference;
    run.fromPc = !m_held;
    run.unreferenced = !m_held && !frame.pcProves;
    if (!run.unreferenced) {
        // Adding the arrival back gives what the reference reads at this very frame, not when its
        // line was last seen.
        const system_clock::time_point then{
            duration_cast<system_clock::duration>(reference + arrivedUs)};
        run.needs = needsFor(shapeOf(frame.shown, wallTime(then)));
    }
    run.provenWithin = provenWithin(frame.shown, run.needs);
    return run;
}

// Suppose the held line reads 12:20:10 when frames begin to read 13:20:10. The hours are one
// ahead, so their bit 1 must read 0: the minute's carries are complete after 50 s, but the line is
// taken only at 14:00:00, after 2390 s.
TimeProof::Verdict TimeProof::take(const Frame &frame)
{
    // The two clocks' epochs differ, but only the difference's changes matter.
    const microseconds arrivedUs = duration_cast<microseconds>(frame.arrived.time_since_epoch());
    const microseconds value =
        duration_cast<microseconds>(frame.clockAt.time_since_epoch()) - arrivedUs;
    if (m_held && keepsTo(*m_held, value, frame.arrived)) {
        // A late frame near the held line neither moves it nor ends a run in progress; one on time
        // does both.
        if (!frame.onTime)
            return Verdict::Held;
        // Followed frame by frame, so the PC's drift never adds up.
        m_held = Line{value, frame.arrived};
        m_run.reset();
        return Verdict::Held;
    }
    const bool onRun = m_run && keepsTo(m_run->line, value, frame.arrived);
    if (!onRun && !frame.onTime)
        return Verdict::Unproven;
    // A frame off the run replaces it, and everything the old run had shown is dropped with it.
    if (!onRun)
        m_run = startRun(frame, value);
    else if (frame.onTime)
        m_run->line = Line{value, frame.arrived};

    Run &run = *m_run;
    for (int f = 0; f < FieldCount; ++f) {
        // Done after the run is chosen, so the frame that starts a run already counts towards its
        // proof.
        const int v = fieldValue(frame.shown, TimeField(f));
        run.seenZero[f] |= std::uint8_t(~v);
        run.seenOne[f] |= std::uint8_t(v);
    }
    // Confirmed, so the frame before it read a second less: :59 of the minute before.
    run.carried = run.carried || frame.shown.time().second() == 0;

    const microseconds pcLine =
        duration_cast<microseconds>(frame.pcAt.time_since_epoch()) - arrivedUs;
    // The PC can vouch only while no line is held; after that, another line has to be proven by
    // its frames.
    const bool pcAgrees = !m_held && frame.onTime && frame.pcProves &&
                          magnitude(value - pcLine) <= microseconds(Tolerance);
    const bool shown =
        run.minuteShown() && std::all_of(run.needs.begin(), run.needs.end(),
                                         [&](const ProofNeed &n) { return run.met(n); });
    if (!pcAgrees && !shown)
        return Verdict::Unproven;
    // Copied before the reset, because run refers into m_run and is invalid afterwards.
    m_held = run.line;
    m_run.reset();
    return shown ? Verdict::Taken : Verdict::Agreed;
}

std::optional<PendingLine> TimeProof::pending() const
{
    if (!m_run)
        return std::nullopt;
    PendingLine p;
    p.size = m_run->size;
    p.fromPc = m_run->fromPc;
    p.unreferenced = m_run->unreferenced;
    p.pcAt = m_run->pcAt;
    // Runs to the last frame that moved the line, so late frames do not lengthen it.
    p.heldFor = m_run->line.seen - m_run->since;
    p.provenWithin = m_run->provenWithin;
    p.minuteShown = m_run->minuteShown();
    // Only unmet needs are listed, while provenWithin stays counted from the run's first frame.
    for (const ProofNeed &need : m_run->needs)
        if (!m_run->met(need))
            p.needs.push_back(need);
    return p;
}

} // namespace hv::pctime
