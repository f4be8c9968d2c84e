// SPDX-License-Identifier: MIT
#include "eventlog/eventlog.h"
#include "eventlog/frametally.h"
#include "eventlog/wiretext.h"

#include <QTest>

using namespace hv;
using eventlog::EventLog;
using eventlog::FrameTally;
using eventlog::Kind;
using std::chrono::milliseconds;
using std::chrono::seconds;
using std::chrono::system_clock;

namespace {

// 2025-03-09 12:07:00 UTC, 14:07 where the tests run.
const system_clock::time_point Minute{seconds(1741522020)};

link::TimePayload good()
{
    return {0, 0, 0, 0, 0, 5, 9, 3, 25, 14, 8, 9};
}

link::TimePayload damaged()
{
    return {0, 0, 0, 0, 0, 5, 9, 3, 25, 25, 8, 9}; // hour 25
}

QList<int> range(int from, int to)
{
    QList<int> out;
    for (int i = from; i <= to; ++i)
        out << i;
    return out;
}

// The log's lines as "info ..." or "WARN ...", without their stamps.
QStringList said(const EventLog &log)
{
    QStringList out;
    for (const eventlog::Entry &e : log.entries())
        out << (e.kind == Kind::Info      ? QStringLiteral("info ")
                : e.kind == Kind::Warning ? QStringLiteral("WARN ")
                                          : QStringLiteral("wire ")) +
                   e.text;
    return out;
}

struct Fixture
{
    Fixture()
    {
        log.setSystemNow([this] { return now; });
    }
    // A frame `at` seconds after the minute began, 0.4 s into its second.
    void frame(int at, bool isDamaged = false, bool late = false)
    {
        now = Minute + seconds(at) + milliseconds(400);
        tally.frame(isDamaged ? damaged() : good(), isDamaged, late);
    }

    system_clock::time_point now = Minute;
    EventLog log{eventlog::Origin::Feed};
    FrameTally tally{log};
};

} // namespace

// Time frames counted by the minute, not a line each.
class TestFrameTally : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { qputenv("TZ", "EET-2"); }

    void countsByTheMinute_data();
    void countsByTheMinute();
    void wireViewLogsEachFrame();
    void flushTellsThePartOfAMinute();
};

void TestFrameTally::countsByTheMinute_data()
{
    QTest::addColumn<QList<int>>("frames"); // seconds after 12:07:00 UTC (14:07 local)
    QTest::addColumn<QList<int>>("damaged");
    QTest::addColumn<QList<int>>("late");
    QTest::addColumn<int>("pollAt"); // seconds after 12:07:00
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("nothing while the minute lasts")
        << range(0, 59) << QList<int>{} << QList<int>{} << 59 << QStringList{};
    QTest::newRow("a full minute, one line")
        << range(0, 59) << QList<int>{} << QList<int>{} << 60
        << QStringList{"info 60 time frames in the minute to 14:08"};
    QTest::newRow("one frame") << QList<int>{30} << QList<int>{} << QList<int>{} << 61
                               << QStringList{"info 1 time frame in the minute to 14:08"};
    QTest::newRow("damaged and late counted, a warning")
        << range(0, 59) << QList<int>{3, 40} << QList<int>{41} << 60
        << QStringList{"WARN 60 time frames in the minute to 14:08, 2 damaged, 1 late"};
    // A few late frames are a busy PC's lot: a note. From a quarter of the minute on, they
    // hold up the PC clock's updates: a warning.
    QTest::newRow("a few late, a note")
        << range(0, 59) << QList<int>{} << QList<int>{7, 20, 33} << 60
        << QStringList{"info 60 time frames in the minute to 14:08, 3 late"};
    QTest::newRow("just under a quarter late, a note")
        << range(0, 59) << QList<int>{} << range(0, 13) << 60
        << QStringList{"info 60 time frames in the minute to 14:08, 14 late"};
    QTest::newRow("a quarter late, a warning")
        << range(0, 59) << QList<int>{} << range(0, 14) << 60
        << QStringList{"WARN 60 time frames in the minute to 14:08, 15 late"};
    QTest::newRow("the one frame of a minute late")
        << QList<int>{30} << QList<int>{} << QList<int>{0} << 61
        << QStringList{"WARN 1 time frame in the minute to 14:08, 1 late"};
    QTest::newRow("the next minute's first frame closes the last")
        << range(30, 90) << QList<int>{} << QList<int>{} << 90
        << QStringList{"info 30 time frames in the minute to 14:08"};
    QTest::newRow("a silence of minutes")
        << range(0, 9) + range(250, 255) << QList<int>{} << QList<int>{} << 300
        << QStringList{"info 10 time frames in the minute to 14:08",
                       "info 6 time frames in the minute to 14:12"};
    // The program itself may set the PC's clock back: the earlier minute is a new one.
    QTest::newRow("PC clock set back")
        << range(0, 9) + QList<int>{-30, -29} << QList<int>{} << QList<int>{} << -29
        << QStringList{"info 10 time frames in the minute to 14:08"};
    QTest::newRow("no frames, no line")
        << QList<int>{} << QList<int>{} << QList<int>{} << 600 << QStringList{};
}

void TestFrameTally::countsByTheMinute()
{
    QFETCH(QList<int>, frames);
    QFETCH(QList<int>, damaged);
    QFETCH(QList<int>, late);
    QFETCH(int, pollAt);
    QFETCH(QStringList, lines);

    Fixture f;
    for (int i = 0; i < frames.size(); ++i)
        f.frame(frames[i], damaged.contains(i), late.contains(i));
    f.now = Minute + seconds(pollAt) + milliseconds(500);
    f.tally.poll();
    QCOMPARE(said(f.log), lines);
}

// With the wire view on, every frame is also a line of its own; the counts go on regardless.
void TestFrameTally::wireViewLogsEachFrame()
{
    Fixture f;
    f.frame(0);
    f.tally.setWireDetail(true);
    f.frame(1);
    f.frame(2, true, true);
    f.tally.setWireDetail(false);
    f.frame(3);
    f.now = Minute + seconds(61);
    f.tally.poll();

    QCOMPARE(said(f.log),
             (QStringList{"wire " + eventlog::timeFrameText(good(), false),
                          "wire " + eventlog::timeFrameText(damaged(), false) + ", late",
                          "WARN 4 time frames in the minute to 14:08, 1 damaged, 1 late"}));
}

void TestFrameTally::flushTellsThePartOfAMinute()
{
    Fixture f;
    for (int at = 10; at < 22; ++at)
        f.frame(at);
    f.tally.flush();
    f.tally.flush();
    QCOMPARE(said(f.log), QStringList{"info 12 time frames since 14:07"});

    // Told once its minute is over, the count is the minute's.
    for (int at = 30; at < 33; ++at)
        f.frame(at);
    f.now = Minute + seconds(75);
    f.tally.flush();
    QCOMPARE(said(f.log).value(1), QStringLiteral("info 3 time frames in the minute to 14:08"));
}

QTEST_GUILESS_MAIN(TestFrameTally)
#include "test_frametally.moc"
