// SPDX-License-Identifier: MIT
#include "pctime/timeproof.h"

#include <QTest>

#include <cmath>

using namespace hv::pctime;
using std::chrono::milliseconds;
using std::chrono::seconds;
using std::chrono::steady_clock;
using std::chrono::system_clock;

namespace {

const steady_clock::time_point T0 = steady_clock::time_point{} + std::chrono::hours(1);

QDateTime wall(const QString &iso)
{
    QDateTime t = QDateTime::fromString(iso, Qt::ISODateWithMs);
    t.setTimeSpec(Qt::UTC);
    return t;
}

system_clock::time_point instant(const QDateTime &t)
{
    return system_clock::time_point(milliseconds(t.toMSecsSinceEpoch()));
}

const char *shortName(TimeField f)
{
    static const char *const names[] = {"sec", "min", "hour", "day", "month", "year"};
    return names[int(f)];
}

// "minute" while the minute's carries are still to come, then each need: "min 0x08 as 0".
QString needsText(const PendingLine &p)
{
    QStringList parts;
    if (!p.minuteShown)
        parts << QStringLiteral("minute");
    for (const ProofNeed &n : p.needs)
        parts << QStringLiteral("%1 0x%2 as %3")
                     .arg(QLatin1String(shortName(n.field)))
                     .arg(n.bits, 2, 16, QLatin1Char('0'))
                     .arg(n.asZero ? 0 : 1);
    return parts.join(QStringLiteral(", "));
}

QString shapeText(const OffsetShape &s)
{
    if (s.agrees)
        return QStringLiteral("agrees");
    QStringList parts;
    for (const FieldUnits &f : s.fields)
        parts << QStringLiteral("%1 %2").arg(QLatin1String(shortName(f.field))).arg(f.units);
    return parts.isEmpty() ? QStringLiteral("other") : parts.join(QStringLiteral(", "));
}

// A byte's bits stuck in the clock's time, as "field|mask" (stuck at 1) or "field&mask" (stuck
// at 0) on the wall time, leaving the time a frame reads, or none when no frame could read so.
std::optional<QDateTime> stuck(const QDateTime &t, const QString &fault)
{
    if (fault.isEmpty())
        return t;
    const bool atOne = fault.contains(QLatin1Char('|'));
    const QString field = fault.section(QRegularExpression(QStringLiteral("[|&]")), 0, 0);
    const int mask = fault.section(QRegularExpression(QStringLiteral("[|&]")), 1).toInt(nullptr, 0);
    int v[6] = {t.time().second(), t.time().minute(), t.time().hour(),
                t.date().day(),    t.date().month(),  t.date().year() % 100};
    static const QStringList fields{"sec", "min", "hour", "day", "month", "year"};
    int &value = v[fields.indexOf(field)];
    value = atOne ? (value | mask) : (value & ~mask);
    const QDate d(2000 + v[5], v[4], v[3]);
    const QTime time(v[2], v[1], v[0]);
    if (!d.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(d, time, Qt::UTC);
}

} // namespace

// The clock's time proven by its own frames: what an offset looks like, what its frames must
// show, and when a line is taken.
class TestTimeProof : public QObject
{
    Q_OBJECT
private slots:
    void init() { qputenv("TZ", "UTC0"); }
    void shapes_data();
    void shapes();
    void lines_data();
    void lines();
    void aLateFrameCountsButMovesNothing();
};

void TestTimeProof::shapes_data()
{
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("reference");
    QTest::addColumn<QString>("shape");
    QTest::addColumn<QString>("needs"); // beyond the minute's carries

    QTest::newRow("the same second") << "2026-06-15T14:07:08"
                                     << "2026-06-15T14:07:07.600"
                                     << "agrees"
                                     << "";
    QTest::newRow("+32 s") << "2026-06-15T14:07:40"
                           << "2026-06-15T14:07:08.010"
                           << "sec 32"
                           << "";
    QTest::newRow("-30.4 s is 30 s") << "2026-06-15T14:07:08"
                                     << "2026-06-15T14:07:38.400"
                                     << "sec -30"
                                     << "";
    QTest::newRow("+8 min") << "2026-06-15T14:15:08"
                            << "2026-06-15T14:07:08.002"
                            << "min 8"
                            << "min 0x08 as 0";
    QTest::newRow("-40 min") << "2026-06-15T14:07:08"
                             << "2026-06-15T14:47:08"
                             << "min -40"
                             << "min 0x28 as 1";
    QTest::newRow("+5 min 13 s is no field's") << "2026-06-15T14:12:21"
                                               << "2026-06-15T14:07:08.3"
                                               << "other"
                                               << "";
    QTest::newRow("+16 h") << "2026-06-16T06:07:08"
                           << "2026-06-15T14:07:08"
                           << "hour 16"
                           << "hour 0x10 as 0";
    QTest::newRow("-1 day") << "2026-06-14T14:07:08"
                            << "2026-06-15T14:07:08"
                            << "day -1"
                            << "day 0x01 as 1";
    QTest::newRow("+1 month") << "2026-08-15T14:07:08"
                              << "2026-07-15T14:07:08"
                              << "month 1"
                              << "month 0x01 as 0";
    // A month of 30 days is also 30 whole days: both faults are ruled out.
    QTest::newRow("+30 days, a month of them") << "2026-07-01T14:07:08"
                                               << "2026-06-01T14:07:08"
                                               << "day 30, month 1"
                                               << "day 0x1e as 0, month 0x01 as 0";
    QTest::newRow("-2 years") << "2024-06-15T14:07:08"
                              << "2026-06-15T14:07:08"
                              << "year -2"
                              << "year 0x02 as 1";
    QTest::newRow("a PC of 1970 is no year of the frame's") << "2026-06-15T14:07:08"
                                                            << "1970-06-15T14:07:08"
                                                            << "other"
                                                            << "";
    QTest::newRow("+2 h 17 min 23 s") << "2026-06-15T16:24:31"
                                      << "2026-06-15T14:07:08"
                                      << "other"
                                      << "";
}

void TestTimeProof::shapes()
{
    QFETCH(QString, shown);
    QFETCH(QString, reference);
    QFETCH(QString, shape);
    QFETCH(QString, needs);
    const OffsetShape s = shapeOf(wall(shown), wall(reference));
    QCOMPARE(shapeText(s), shape);
    PendingLine p;
    p.minuteShown = true;
    p.needs = needsFor(s);
    QCOMPARE(needsText(p), needs);
}

void TestTimeProof::lines_data()
{
    QTest::addColumn<QString>("start"); // the clock's right time at the first frame (UTC)
    QTest::addColumn<double>("pcOff");  // the PC minus the right time, in seconds
    QTest::addColumn<bool>("pcProves");
    QTest::addColumn<QString>("fault");    // stuck bits: "min|0x08" at 1, "sec&0x20" at 0
    QTest::addColumn<int>("faultFrom");    // the frame they stick from
    QTest::addColumn<int>("frames");       // one a second
    QTest::addColumn<int>("takenAt");      // the frame that first proved a line; -1: none
    QTest::addColumn<int>("provenWithin"); // of the first line held back, in s; -1: none
    QTest::addColumn<QString>("waiting");  // what the last frame's line waits for; "": none

    // The PC's own time proves what it agrees with, at once (the first frame has nothing to
    // confirm it).
    QTest::newRow("the PC agrees")
        << "2026-06-15T14:07:08" << 0.3 << true << "" << 0 << 5 << 1 << -1 << "";
    // Off the PC's by a shape no byte makes, or by whole seconds: the minute's carries alone.
    QTest::newRow("PC +30.4 s: a minute")
        << "2026-06-15T14:07:08" << 30.4 << true << "" << 0 << 120 << 52 << 51 << "";
    QTest::newRow("PC -5 min 12.7 s: from 00, until bit 0x20 reads 1")
        << "2026-06-15T14:07:59" << -312.7 << true << "" << 0 << 120 << 33 << 32 << "";
    QTest::newRow("PC +30 days 3 h 1 min 7.6 s")
        << "2026-06-15T14:07:00" << 2602867.6 << true << "" << 0 << 120 << 60 << 59 << "";
    QTest::newRow("a PC dated before this program proves nothing")
        << "2026-06-15T14:07:08" << -0.2 << false << "" << 0 << 120 << 52 << 51 << "";
    // Shaped like a fault of a larger field: that bit's carry besides.
    QTest::newRow("PC 8 min behind: bit 0x08 of the minutes read as 0")
        << "2026-06-15T14:08:30" << -480.0 << true << "" << 0 << 600 << 450 << 449 << "";
    QTest::newRow("PC 1 h ahead: bit 0x01 of the hours read as 1")
        << "2026-06-15T14:59:30" << 3600.0 << true << "" << 0 << 40 << 30 << 29 << "";
    QTest::newRow("PC two months behind, on the 31st of March")
        << "2026-03-31T23:59:00" << -5097600.0 << true << "" << 0 << 90 << 60 << 59 << "";
    QTest::newRow("PC a day behind: until the day's bit 0x01 reads 0")
        << "2026-06-15T14:07:08" << -86400.0 << true << "" << 0 << 600 << -1 << 35571
        << "day 0x01 as 0";
    // Stuck bits, the PC right: the right time agrees with it at once, the wrong one is never
    // taken, before or after anything was held.
    QTest::newRow("seconds 0x20 at 1, from the start, on a wrong stretch")
        << "2026-06-15T14:07:05" << 0.0 << true << "sec|0x20" << 0 << 200 << 28 << 22 << "minute";
    QTest::newRow("seconds 0x20 at 1, after the start")
        << "2026-06-15T14:06:40" << 0.0 << true << "sec|0x20" << 10 << 200 << 1 << 27 << "";
    QTest::newRow("seconds 0x04 at 0: the wrong time never reads 59 to 00")
        << "2026-06-15T14:06:40" << 0.0 << true << "sec&0x04" << 10 << 200 << 1 << 11 << "";
    QTest::newRow("minutes 0x08 at 1, after the start")
        << "2026-06-15T14:06:40" << 0.0 << true << "min|0x08" << 10 << 900 << 1 << 69
        << "min 0x08 as 0";
    QTest::newRow("minutes 0x20 at 0, from the start, on a wrong stretch")
        << "2026-06-15T14:40:00" << 0.0 << true << "min&0x20" << 0 << 1800 << 1201 << 1439 << "";
    QTest::newRow("hours 0x10 at 1, after the start")
        << "2026-06-15T23:58:00" << 0.0 << true << "hour|0x10" << 60 << 600 << 1 << 28799
        << "hour 0x10 as 0";
    QTest::newRow("day 0x01 at 1, from the start, on a wrong stretch")
        << "2026-06-14T23:58:00" << 0.0 << true << "day|0x01" << 0 << 300 << 121 << 119 << "";
    // With a PC that proves nothing a stuck bit of the seconds leaves no time proven.
    QTest::newRow("seconds 0x10 at 1, the PC proving nothing")
        << "2026-06-15T14:06:40" << 0.0 << false << "sec|0x10" << 0 << 300 << -1 << 7 << "minute";
}

void TestTimeProof::lines()
{
    QFETCH(QString, start);
    QFETCH(double, pcOff);
    QFETCH(bool, pcProves);
    QFETCH(QString, fault);
    QFETCH(int, faultFrom);
    QFETCH(int, frames);
    QFETCH(int, takenAt);
    QFETCH(int, provenWithin);
    QFETCH(QString, waiting);

    TimeProof proof;
    const QDateTime first = wall(start);
    std::optional<QDateTime> previous;
    int taken = -1;
    int within = -1;
    std::optional<TimeProof::Verdict> last;
    for (int i = 0; i < frames; ++i) {
        const QDateTime right = first.addSecs(i);
        const auto shown = i >= faultFrom ? stuck(right, fault) : std::optional<QDateTime>(right);
        // Only a frame that reads a second more than the one before is confirmed.
        const bool confirmed = shown && previous && previous->secsTo(*shown) == 1;
        previous = shown;
        if (!confirmed)
            continue;
        const auto arrived = T0 + seconds(i) + milliseconds(3);
        const auto pcAt =
            instant(right) + milliseconds(3) + milliseconds(std::llround(pcOff * 1000));
        last = proof.take({*shown, instant(*shown), arrived, pcAt, pcProves, true});
        const bool proved =
            *last == TimeProof::Verdict::Taken || *last == TimeProof::Verdict::Agreed;
        // Whatever is taken or kept to is the right time.
        if (proved || *last == TimeProof::Verdict::Held)
            QVERIFY2(*shown == right, qPrintable(QStringLiteral("frame %1 read %2 for %3")
                                                     .arg(i)
                                                     .arg(shown->toString(Qt::ISODate),
                                                          right.toString(Qt::ISODate))));
        if (proved && taken < 0)
            taken = i;
        if (within < 0 && proof.pending())
            within = int(proof.pending()->provenWithin.count());
    }
    QCOMPARE(taken, takenAt);
    QCOMPARE(within, provenWithin);
    const auto pending = proof.pending();
    QCOMPARE(pending ? needsText(*pending) : QString(), waiting);
}

// A frame that came late is off by its delay: it starts no line and moves none, but the carry
// it reads counts for the line it keeps to.
void TestTimeProof::aLateFrameCountsButMovesNothing()
{
    TimeProof proof;
    const QDateTime first = wall(QStringLiteral("2026-06-15T14:07:50"));
    const auto frame = [&](int i, int lateMs) {
        const QDateTime t = first.addSecs(i);
        // The PC two hours ahead: a shape no byte's fault makes.
        return TimeProof::Frame{t,
                                instant(t),
                                T0 + seconds(i) + milliseconds(3 + lateMs),
                                instant(t) + std::chrono::hours(2) + milliseconds(3 + lateMs),
                                true,
                                lateMs <= 20};
    };
    for (int i = 0; i < 10; ++i)
        QCOMPARE(proof.take(frame(i, 0)), TimeProof::Verdict::Unproven);
    // 14:08:00, 300 ms late: the carry, and every bit of the seconds both ways with it.
    QCOMPARE(proof.take(frame(10, 300)), TimeProof::Verdict::Taken);
    QVERIFY(proof.holding());
    // Late frames keep to the line, and a late one off it starts nothing.
    QCOMPARE(proof.take(frame(11, 400)), TimeProof::Verdict::Held);
    TimeProof::Frame off = frame(12, 300);
    off.clockAt += seconds(32);
    off.shown = off.shown.addSecs(32);
    QCOMPARE(proof.take(off), TimeProof::Verdict::Unproven);
    QVERIFY(!proof.pending());
    QCOMPARE(proof.take(frame(13, 0)), TimeProof::Verdict::Held);
}

QTEST_GUILESS_MAIN(TestTimeProof)
#include "test_timeproof.moc"
