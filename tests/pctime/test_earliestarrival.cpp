// SPDX-License-Identifier: MIT
#include "pctime/earliestarrival.h"

#include <QTest>

using namespace hv::pctime;
using std::chrono::milliseconds;
using std::chrono::steady_clock;

namespace {

const steady_clock::time_point T0 = steady_clock::time_point{} + std::chrono::hours(1);

// `count` arrivals, one a second from second `first`, each `withinMs` into its second.
QList<int> every(int count, int first, int withinMs)
{
    QList<int> at;
    for (int i = 0; i < count; ++i)
        at << (first + i) * 1000 + withinMs;
    return at;
}

constexpr int NotKnown = -1000;

} // namespace

// When within the second the frames come at their earliest, and which one came behind them.
class TestEarliestArrival : public QObject
{
    Q_OBJECT
private slots:
    void lastFrame_data();
    void lastFrame();
};

void TestEarliestArrival::lastFrame_data()
{
    QTest::addColumn<QList<int>>("arrivalsMs"); // on the monotonic clock, in order
    QTest::addColumn<int>("lateByMs");          // of the last one; NotKnown: not known
    QTest::addColumn<bool>("late");

    QTest::newRow("the first frame says nothing yet") << QList<int>{3} << NotKnown << false;
    QTest::newRow("three alike say nothing yet") << every(3, 0, 3) << NotKnown << false;
    QTest::newRow("four alike: on time") << every(4, 0, 3) << 0 << false;
    QTest::newRow("60 ms behind") << every(10, 0, 3) + QList<int>{10063} << 60 << true;
    QTest::newRow("20 ms behind is not late") << every(10, 0, 3) + QList<int>{10023} << 20 << false;
    QTest::newRow("21 ms behind is late") << every(10, 0, 3) + QList<int>{10024} << 21 << true;
    // Frames that come about the turn of the monotonic clock's second stay one group.
    QTest::newRow("about the second's turn, 20 ms")
        << QList<int>{998, 1999, 3001, 4000, 4999, 5998, 7018} << 20 << false;
    QTest::newRow("about the second's turn, 27 ms")
        << QList<int>{998, 1999, 3001, 4000, 4999, 5998, 7025} << 27 << true;
    QTest::newRow("held up 600 ms: late, not early")
        << every(10, 0, 3) + QList<int>{10603} << 600 << true;
    // Six of ten frames held up 40-480 ms: a median would be one of them, the earliest are not.
    const QList<int> stalled{3, 1203, 2003, 3403, 4003, 5100, 6003, 7250, 8480, 9090, 10350};
    QTest::newRow("most frames held up: an on-time one")
        << stalled + QList<int>{11003} << 0 << false;
    QTest::newRow("most frames held up: one held up 40 ms")
        << stalled + QList<int>{11043} << 40 << true;
    // The first four all held up alike pass for the second's mark (the price of knowing it
    // after four frames); frames on time come earlier, count as late round the second until
    // four of them have come, and then are the earliest.
    const QList<int> heldUpFirst{303, 1300, 2305, 3302};
    QTest::newRow("four held up alike at the start") << heldUpFirst << 2 << false;
    QTest::newRow("an earlier frame after them, round the second")
        << heldUpFirst + every(3, 4, 3) << 703 << true;
    QTest::newRow("four earlier ones are the earliest")
        << heldUpFirst + every(4, 4, 3) << 0 << false;
    QTest::newRow("and then one like the first is late")
        << heldUpFirst + every(4, 4, 3) + QList<int>{8302} << 299 << true;
    // A stamp gone early moves nothing: only itself is off.
    QTest::newRow("an early stamp alone is off")
        << every(10, 0, 40) + QList<int>{10003} << 963 << true;
    QTest::newRow("and the next is on time again")
        << every(10, 0, 40) + QList<int>{10003, 11040} << 0 << false;
    // The clock's time changed by a fraction of a second and its frames come 400 ms later in
    // the second: nine such frames are late, the tenth marks a new phase.
    QTest::newRow("a new phase: nine frames behind")
        << every(30, 0, 3) + every(9, 30, 403) << 400 << true;
    QTest::newRow("a new phase: the tenth frame is on time")
        << every(30, 0, 3) + every(10, 30, 403) << 0 << false;
    // Random stalls are never ten alike in a row.
    QTest::newRow("ten held up, not alike: still late")
        << every(30, 0, 3) +
               QList<int>{30403, 31420, 32405, 33390, 34403, 35410, 36402, 37404, 38401, 39450}
        << 447 << true;
    // A minute on, the old arrivals are gone: only the frames since count.
    QTest::newRow("only the last minute counts")
        << every(30, 0, 300) + every(5, 90, 3) + QList<int>{95063} << 60 << true;
}

void TestEarliestArrival::lastFrame()
{
    QFETCH(QList<int>, arrivalsMs);
    QFETCH(int, lateByMs);
    QFETCH(bool, late);

    EarliestArrival arrivals;
    std::optional<std::chrono::microseconds> lateBy;
    for (int ms : arrivalsMs)
        lateBy = arrivals.take(T0 + milliseconds(ms));
    QCOMPARE(lateBy ? int(std::chrono::duration_cast<milliseconds>(*lateBy).count()) : NotKnown,
             lateByMs);
    QCOMPARE(EarliestArrival::late(lateBy), late);
    QCOMPARE(EarliestArrival::onTime(lateBy), lateByMs != NotKnown && !late);
}

QTEST_GUILESS_MAIN(TestEarliestArrival)
#include "test_earliestarrival.moc"
