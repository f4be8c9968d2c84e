// SPDX-License-Identifier: MIT
#include "pctime/offsetcsv.h"
#include "pctime/offsethistory.h"

#include <QTest>

#include <cmath>
#include <vector>

using namespace hv::pctime;
using std::chrono::milliseconds;
using std::chrono::seconds;
using std::chrono::steady_clock;
using std::chrono::system_clock;

namespace {

// Builds histories of offsets from hand-placed seconds and checks what OffsetHistory keeps, counts
// and summarises, and how offsetCsv writes it out. point() turns a second on one shared axis into
// a matching arrival, PC time and clock time, so the tests speak in small numbers. The moment a
// window ends is passed in as such a point's arrival, so no test waits or reads a real clock. Each
// test fills its own history, oldest first, apart from the one that tries a step back.
const steady_clock::time_point Start{seconds(100000)};
// 2025-03-09T14:07:05Z
const system_clock::time_point PcStart{seconds(1741529225)};

// A point `at` seconds after Start, the PC's clock running with the steady one.
// `pcMinusClockMs` puts the clock's time that far behind the PC's.
OffsetPoint point(double at, double pcMinusClockMs, OffsetUse use = OffsetUse::Measured)
{
    const auto since =
        std::chrono::duration_cast<steady_clock::duration>(std::chrono::duration<double>(at));
    const auto pcSince = std::chrono::duration_cast<system_clock::duration>(since);
    const auto offset = std::chrono::duration_cast<system_clock::duration>(
        std::chrono::duration<double, std::milli>(pcMinusClockMs));
    // Taking the offset from the PC's time gives the clock's: 3.2 ms at second 0 puts the clock at
    // 14:07:04.996800 against a PC at 14:07:05. The offset is also stored as given, not worked
    // back from the two times, so the comparisons see the exact double.
    return {Start + since, PcStart + pcSince, PcStart + pcSince - offset, pcMinusClockMs, use};
}

struct Expected
{
    std::size_t count;
    // Milliseconds, in the order the rows' braces fill them: a new order here would shift the
    // rows' numbers without a compile error.
    double last, mean, stdDev, min, max;
};

} // namespace

Q_DECLARE_METATYPE(std::vector<double>)
Q_DECLARE_METATYPE(Expected)

// The last hour of offsets, its statistics and its CSV.
class TestOffsetHistory : public QObject
{
    Q_OBJECT
private slots:
    void statistics_data();
    void statistics();
    void pointsLeaveWhenAnHourOld();
    void lateFramesAreCountedForAnHour();
    void aFloodOfFramesIsBounded();
    void aPointOutOfOrderIsRefused();
    void csvHasAHeaderAndARowPerPoint();
};

// The row with older points, by hand: at 219 the minute starts at 159, so 160 and 200 stay, with
// offsets 1 and 3, mean 2 and deviation sqrt(2). The hour holds five offsets that sum to 8, mean
// 1.6; their squared distances add up to 135.2, and over n - 1 = 4 that is the 33.8 under the
// root.
void TestOffsetHistory::statistics_data()
{
    QTest::addColumn<std::vector<double>>("arrivals"); // seconds after Start
    QTest::addColumn<std::vector<double>>("offsets");  // ms
    QTest::addColumn<double>("now");                   // seconds after Start
    QTest::addColumn<Expected>("minute");
    QTest::addColumn<Expected>("hour");

    QTest::newRow("nothing yet") << std::vector<double>{} << std::vector<double>{} << 0.0
                                 << Expected{0, 0, 0, 0, 0, 0} << Expected{0, 0, 0, 0, 0, 0};
    // With one point n - 1 is 0, so the deviation has to come out as 0 and not as a division by
    // zero.
    QTest::newRow("one point: no spread")
        << std::vector<double>{10} << std::vector<double>{0.4} << 10.0
        << Expected{1, 0.4, 0.4, 0, 0.4, 0.4} << Expected{1, 0.4, 0.4, 0, 0.4, 0.4};
    // Sample standard deviation of 1, 2, 3, 4: sqrt(5/3).
    QTest::newRow("four points") << std::vector<double>{1, 2, 3, 4}
                                 << std::vector<double>{1, 2, 3, 4} << 4.0
                                 << Expected{4, 4, 2.5, std::sqrt(5.0 / 3.0), 1, 4}
                                 << Expected{4, 4, 2.5, std::sqrt(5.0 / 3.0), 1, 4};
    // The minute is the 60 s before now: a point exactly 60 s old is out of it.
    QTest::newRow("older points count for the hour only")
        << std::vector<double>{0, 100, 159, 160, 200} << std::vector<double>{-8, 5, 7, 1, 3}
        << 219.0 << Expected{2, 3, 2, std::sqrt(2.0), 1, 3}
        << Expected{5, 3, 1.6, std::sqrt(33.8), -8, 7};
    // At 300 the minute starts at 240 and both points are out of it, so even its last value is 0,
    // not the 0.7 the hour still gives.
    QTest::newRow("quiet clock: the minute is empty, the hour is not")
        << std::vector<double>{0, 1} << std::vector<double>{0.5, 0.7} << 300.0
        << Expected{0, 0, 0, 0, 0, 0} << Expected{2, 0.7, 0.6, std::sqrt(0.02), 0.5, 0.7};
    // Offsets far from zero (a clock in the wrong zone, say) keep their small spread.
    QTest::newRow("large offsets, small spread")
        << std::vector<double>{1, 2, 3} << std::vector<double>{900000.001, 900000.002, 900000.003}
        << 3.0 << Expected{3, 900000.003, 900000.002, 0.001, 900000.001, 900000.003}
        << Expected{3, 900000.003, 900000.002, 0.001, 900000.001, 900000.003};
}

void TestOffsetHistory::statistics()
{
    QFETCH(std::vector<double>, arrivals);
    QFETCH(std::vector<double>, offsets);
    QFETCH(double, now);
    QFETCH(Expected, minute);
    QFETCH(Expected, hour);

    OffsetHistory history;
    for (std::size_t i = 0; i < arrivals.size(); ++i)
        QVERIFY(history.add(point(arrivals[i], offsets[i])));
    const steady_clock::time_point at = point(now, 0).arrived;
    const std::pair<OffsetStats, Expected> cases[] = {{history.lastMinute(at), minute},
                                                      {history.lastHour(at), hour}};
    for (const auto &[got, want] : cases) {
        QCOMPARE(got.count, want.count);
        QCOMPARE(got.lastMs, want.last);
        QCOMPARE(got.meanMs + 1.0, want.mean + 1.0); // fuzzy near zero
        // An absolute margin, because QCOMPARE's relative 1e-12 is too tight here: doubles near
        // 900000 lie about 1e-10 apart, which already blurs a spread of 0.001. A plain sum of
        // squares near 8.1e11 would miss even this margin, since doubles that large are about 1e-4
        // apart.
        QVERIFY2(
            std::abs(got.stdDevMs - want.stdDev) < 1e-6,
            qPrintable(QStringLiteral("std dev %1, want %2").arg(got.stdDevMs).arg(want.stdDev)));
        QCOMPARE(got.minMs, want.min);
        QCOMPARE(got.maxMs, want.max);
    }
}

// A frame a second for two hours: the last hour stays, one point per frame.
void TestOffsetHistory::pointsLeaveWhenAnHourOld()
{
    OffsetHistory history;
    for (int s = 0; s < 7200; ++s)
        history.add(point(s, s % 7));
    // Read before any window is asked for. With the newest point at 7199, the one at 3599 is
    // exactly 3600 s old and out, which leaves 3600 to 7199.
    QCOMPARE(history.points().size(), std::size_t(3600));
    QVERIFY(history.points().front().arrived == point(3600, 0).arrived);
    QVERIFY(history.points().back().arrived == point(7199, 0).arrived);
    QCOMPARE(history.lastHour(point(7199, 0).arrived).count, std::size_t(3600));
}

void TestOffsetHistory::lateFramesAreCountedForAnHour()
{
    OffsetHistory history;
    for (double at : {0.0, 1800.0, 3599.0, 3650.0})
        history.noteLate(point(at, 0).arrived);
    // At 3650 the frame noted at 0 is 3650 s old and out, and the other three count. At 7300 the
    // newest of them is itself 3650 s old.
    QCOMPARE(history.lateInLastHour(point(3650, 0).arrived), std::size_t(3));
    QCOMPARE(history.lateInLastHour(point(7300, 0).arrived), std::size_t(0));
    history.clear();
    QCOMPARE(history.lateInLastHour(point(3650, 0).arrived), std::size_t(0));
}

// A line gone wrong confirming frames ten times a second: memory stays bounded, the newest stay.
void TestOffsetHistory::aFloodOfFramesIsBounded()
{
    OffsetHistory history;
    // 20000 points 0.1 s apart span just under 2000 s, so none leaves by age and the count alone
    // sets the limit. The offset is the point's number, which tells the checks below which ones
    // were kept.
    for (int i = 0; i < 20000; ++i)
        history.add(point(i * 0.1, i));
    QCOMPARE(history.points().size(), OffsetHistory::MaxPoints);
    QCOMPARE(history.points().back().pcMinusClockMs, 19999.0);
    QCOMPARE(history.points().front().pcMinusClockMs, double(20000 - OffsetHistory::MaxPoints));
}

void TestOffsetHistory::aPointOutOfOrderIsRefused()
{
    OffsetHistory history;
    QVERIFY(history.add(point(10, 1)));
    QVERIFY(!history.add(point(9, 2)));
    QVERIFY(history.add(point(10, 3))); // the same instant is no disorder
    QCOMPARE(history.points().size(), std::size_t(2));
    QCOMPARE(history.last()->pcMinusClockMs, 3.0);
}

void TestOffsetHistory::csvHasAHeaderAndARowPerPoint()
{
    OffsetHistory history;
    QCOMPARE(offsetCsv(history),
             QByteArray("pc_time_utc,clock_time_utc,pc_minus_clock_ms,action\r\n"));

    // Both times move by 250 us, so the difference stays 3.2 ms while the row has to show
    // microseconds.
    OffsetPoint first = point(0, 3.2, OffsetUse::Fed);
    first.pcTime += std::chrono::microseconds(250);
    first.clockTime += std::chrono::microseconds(250);
    history.add(first);
    history.add(point(1, -0.4, OffsetUse::Stepped));
    // 12.5 us puts the clock at 07.4999875, written as .499987 with the rest dropped; the
    // difference column rounds instead, 0.0125 to 0.013.
    history.add(point(2.5, 0.0125));
    // The PC ahead: its time later than the clock's, a positive difference.
    QCOMPARE(offsetCsv(history),
             QByteArray("pc_time_utc,clock_time_utc,pc_minus_clock_ms,action\r\n"
                        "2025-03-09T14:07:05.000250Z,2025-03-09T14:07:04.997050Z,"
                        "3.200,fed\r\n"
                        "2025-03-09T14:07:06.000000Z,2025-03-09T14:07:06.000400Z,"
                        "-0.400,stepped\r\n"
                        "2025-03-09T14:07:07.500000Z,2025-03-09T14:07:07.499987Z,"
                        "0.013,measured\r\n"));
}

QTEST_GUILESS_MAIN(TestOffsetHistory)
#include "test_offsethistory.moc"
