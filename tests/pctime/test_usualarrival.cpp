// SPDX-License-Identifier: MIT
#include "pctime/usualarrival.h"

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

} // namespace

// When within the second the frames usually come, and which one came late.
class TestUsualArrival : public QObject
{
    Q_OBJECT
private slots:
    void lastFrame_data();
    void lastFrame();
};

void TestUsualArrival::lastFrame_data()
{
    QTest::addColumn<QList<int>>("arrivalsMs"); // on the monotonic clock, in order
    QTest::addColumn<int>("lateByMs");          // of the last one; -1000: not known
    QTest::addColumn<bool>("late");

    QTest::newRow("four before it say nothing yet")
        << every(4, 0, 3) + QList<int>{4063} << -1000 << false;
    QTest::newRow("60 ms late") << every(10, 0, 3) + QList<int>{10063} << 60 << true;
    QTest::newRow("20 ms late is not yet late")
        << every(10, 0, 3) + QList<int>{10023} << 20 << false;
    QTest::newRow("the median, not the mean, of a spread")
        << QList<int>{1, 1005, 2002, 3004, 4003, 5003, 6002, 7400, 8025} << 22 << true;
    // Frames that come about the turn of the monotonic clock's second stay one group.
    QTest::newRow("about the second's turn, 20 ms")
        << QList<int>{998, 1999, 3001, 4000, 4999, 5998, 7019} << 20 << false;
    QTest::newRow("about the second's turn, 26 ms")
        << QList<int>{998, 1999, 3001, 4000, 4999, 5998, 7025} << 26 << true;
    QTest::newRow("held up 600 ms: late, not early")
        << every(10, 0, 3) + QList<int>{10603} << 600 << true;
    QTest::newRow("earlier than usual") << every(10, 0, 40) + QList<int>{10003} << -37 << false;
    // A minute on, the old arrivals are gone: only the five since count.
    QTest::newRow("only the last minute counts")
        << every(30, 0, 300) + every(5, 90, 3) + QList<int>{95063} << 60 << true;
}

void TestUsualArrival::lastFrame()
{
    QFETCH(QList<int>, arrivalsMs);
    QFETCH(int, lateByMs);
    QFETCH(bool, late);

    UsualArrival usual;
    std::optional<std::chrono::microseconds> lateBy;
    for (int ms : arrivalsMs)
        lateBy = usual.take(T0 + milliseconds(ms));
    QCOMPARE(lateBy ? int(std::chrono::duration_cast<milliseconds>(*lateBy).count()) : -1000,
             lateByMs);
    QCOMPARE(UsualArrival::late(lateBy), late);
}

QTEST_GUILESS_MAIN(TestUsualArrival)
#include "test_usualarrival.moc"
