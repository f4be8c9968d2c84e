// SPDX-License-Identifier: MIT
#include "pctime/pcclockupdate.h"

#include "pctime/earliestarrival.h"

#include "recorders.h"
#include "wire.h"

#include <QTest>

#include <QDateTime>

#include <algorithm>
#include <memory>

using hv::link::TimePayload;
using hv::reports::clockReport;
using namespace hv::pctime;
using std::chrono::milliseconds;
using std::chrono::steady_clock;

namespace {

TimePayload payload(int sec, int day, int month, int year, int hour, int min)
{
    const QByteArray bytes = hv::wire::timePayload(sec, day, month, year, hour, min, 8);
    TimePayload p{};
    std::copy(bytes.begin(), bytes.end(), p.begin());
    return p;
}

// Field positions within the payload, for corrupting one byte.
enum Field { Seconds = 5, Day, Month, Year, Hours, Minutes };

TimePayload corrupted(TimePayload p, Field field, int value)
{
    p[field] = static_cast<std::uint8_t>(value);
    return p;
}

const steady_clock::time_point T0 = steady_clock::time_point{} + std::chrono::hours(1);

} // namespace

Q_DECLARE_METATYPE(TimePayload)

// Which frames may set the PC's clock, and what becomes of a due update.
class TestPcClockUpdate : public QObject
{
    Q_OBJECT
private slots:
    void frameConfirmsTheNext_data();
    void frameConfirmsTheNext();
    void confirmationNeedsTheFrameJustBefore();
    void dueUpdate_data();
    void dueUpdate();
    void leftAloneHoldsForThatDifference();
    void troubleShownOncePerEpisode();
    void spans_data();
    void spans();
    void zoneCodes_data();
    void zoneCodes();
};

void TestPcClockUpdate::frameConfirmsTheNext_data()
{
    QTest::addColumn<TimePayload>("first");
    QTest::addColumn<TimePayload>("second");
    QTest::addColumn<int>("gapMs");
    QTest::addColumn<bool>("confirmed");

    const TimePayload p = payload(5, 9, 3, 25, 14, 7);
    QTest::newRow("next second") << p << payload(6, 9, 3, 25, 14, 7) << 1000 << true;
    QTest::newRow("minute end") << payload(59, 9, 3, 25, 14, 7) << payload(0, 9, 3, 25, 14, 8)
                                << 1000 << true;
    QTest::newRow("hour end") << payload(59, 9, 3, 25, 14, 59) << payload(0, 9, 3, 25, 15, 0)
                              << 1000 << true;
    QTest::newRow("day end") << payload(59, 9, 3, 25, 23, 59) << payload(0, 10, 3, 25, 0, 0) << 1000
                             << true;
    QTest::newRow("month end") << payload(59, 30, 4, 25, 23, 59) << payload(0, 1, 5, 25, 0, 0)
                               << 1000 << true;
    QTest::newRow("year end") << payload(59, 31, 12, 25, 23, 59) << payload(0, 1, 1, 26, 0, 0)
                              << 1000 << true;
    QTest::newRow("into the leap day")
        << payload(59, 28, 2, 24, 23, 59) << payload(0, 29, 2, 24, 0, 0) << 1000 << true;
    QTest::newRow("out of the leap day")
        << payload(59, 29, 2, 24, 23, 59) << payload(0, 1, 3, 24, 0, 0) << 1000 << true;
    QTest::newRow("no leap day in 2025")
        << payload(59, 28, 2, 25, 23, 59) << payload(0, 29, 2, 25, 0, 0) << 1000 << false;
    QTest::newRow("arrival a little late") << p << payload(6, 9, 3, 25, 14, 7) << 1400 << true;
    QTest::newRow("arrival a little early") << p << payload(6, 9, 3, 25, 14, 7) << 600 << true;

    // One damaged byte in the newer frame, field by field.
    const TimePayload next = payload(6, 9, 3, 25, 14, 7);
    QTest::newRow("corrupt seconds") << p << corrupted(next, Seconds, 7) << 1000 << false;
    QTest::newRow("corrupt day") << p << corrupted(next, Day, 19) << 1000 << false;
    QTest::newRow("corrupt month") << p << corrupted(next, Month, 7) << 1000 << false;
    QTest::newRow("corrupt year") << p << corrupted(next, Year, 82) << 1000 << false;
    QTest::newRow("corrupt hours") << p << corrupted(next, Hours, 15) << 1000 << false;
    QTest::newRow("corrupt minutes") << p << corrupted(next, Minutes, 35) << 1000 << false;
    QTest::newRow("corrupt into no date") << p << corrupted(next, Month, 13) << 1000 << false;
    QTest::newRow("corrupt into no time") << p << corrupted(next, Minutes, 123) << 1000 << false;
    // A damaged frame before a good one does not vouch for it either.
    QTest::newRow("corrupt predecessor")
        << corrupted(p, Year, 82) << payload(6, 9, 3, 25, 14, 7) << 1000 << false;

    QTest::newRow("repeated frame") << p << p << 1000 << false;
    QTest::newRow("a second back") << p << payload(4, 9, 3, 25, 14, 7) << 1000 << false;
    QTest::newRow("two seconds on") << p << payload(7, 9, 3, 25, 14, 7) << 2000 << false;
    QTest::newRow("two seconds on, a second apart")
        << p << payload(7, 9, 3, 25, 14, 7) << 1000 << false;
    QTest::newRow("next second, but a gap of two")
        << p << payload(6, 9, 3, 25, 14, 7) << 2000 << false;
    QTest::newRow("next second, in one burst") << p << payload(6, 9, 3, 25, 14, 7) << 0 << false;
}

void TestPcClockUpdate::frameConfirmsTheNext()
{
    QFETCH(TimePayload, first);
    QFETCH(TimePayload, second);
    QFETCH(int, gapMs);
    QFETCH(bool, confirmed);

    FrameConfirmation confirmation;
    QVERIFY2(!confirmation.confirm(first, T0), "the first frame has nothing to confirm it");
    QCOMPARE(confirmation.confirm(second, T0 + milliseconds(gapMs)), confirmed);
}

void TestPcClockUpdate::confirmationNeedsTheFrameJustBefore()
{
    // A damaged frame between two good ones breaks the chain for one frame only.
    FrameConfirmation c;
    const steady_clock::time_point t = T0;
    QVERIFY(!c.confirm(payload(1, 9, 3, 25, 14, 7), t));
    QVERIFY(c.confirm(payload(2, 9, 3, 25, 14, 7), t + milliseconds(1000)));
    QVERIFY(!c.confirm(corrupted(payload(3, 9, 3, 25, 14, 7), Year, 82), t + milliseconds(2000)));
    QVERIFY(!c.confirm(payload(4, 9, 3, 25, 14, 7), t + milliseconds(3000)));
    QVERIFY(c.confirm(payload(5, 9, 3, 25, 14, 7), t + milliseconds(4000)));
}

namespace {

// "MM-DD-YY HH:MM:SS", as the clock's display reads it.
TimePayload frameAt(const QString &text)
{
    const QByteArray bytes = hv::wire::timePayload(text);
    TimePayload p{};
    std::copy(bytes.begin(), bytes.end(), p.begin());
    return p;
}

// `count` frames a second apart from `first` ("MM-DD-YY HH:MM:SS").
QStringList run(const QString &first, int count)
{
    const QDateTime start = QDateTime::fromString(first, QStringLiteral("MM-dd-yy HH:mm:ss"))
                                .addYears(100); // two digits of this century
    QStringList frames;
    for (int i = 0; i < count; ++i)
        frames << start.addSecs(i).toString(QStringLiteral("MM-dd-yy HH:mm:ss"));
    return frames;
}

// A keeper whose PC reads `pcAtFirst` (UTC, ISO) when the first frame's last byte arrives and
// runs on with the frames, one a second.
struct KeeperRun
{
    std::shared_ptr<steady_clock::time_point> now = std::make_shared<steady_clock::time_point>(T0);
    std::chrono::system_clock::time_point pcBase;
    PcClockKeeper keeper;
    FrameConfirmation confirmation;
    EarliestArrival arrivals;

    KeeperRun(const QString &pcAtFirst, const QDate &builtOn)
        : pcBase(std::chrono::system_clock::time_point(std::chrono::milliseconds(
              QDateTime::fromString(pcAtFirst, Qt::ISODateWithMs).toMSecsSinceEpoch())))
        , keeper(builtOn, readings())
    {}

    ClockReadings readings()
    {
        auto n = now;
        auto base = pcBase;
        return {[n, base] {
                    return base +
                           std::chrono::duration_cast<std::chrono::system_clock::duration>(*n - T0);
                },
                [n] { return *n; }};
    }

    // Each frame arrives a second after the one before; the first at T0.
    const Measurement &feed(const QStringList &frames)
    {
        for (int i = 0; i < frames.size(); ++i) {
            if (i > 0 || keeper.last().frame.time.size() > 0)
                *now += std::chrono::seconds(1);
            const TimePayload p = frameAt(frames[i]);
            const auto lateBy = arrivals.take(*now);
            keeper.take(clockReport(p), confirmation.confirm(p, *now), {*now, readings().system()},
                        lateBy);
        }
        return keeper.last();
    }
};

QString actionName(UpdateAction a)
{
    switch (a) {
    case UpdateAction::Step:
        return QStringLiteral("step");
    case UpdateAction::Ask:
        return QStringLiteral("ask");
    case UpdateAction::Wait:
        return QStringLiteral("wait");
    case UpdateAction::Refuse:
        return QStringLiteral("refuse");
    }
    return QString();
}

const char *const Utc = "UTC0";

} // namespace

void TestPcClockUpdate::dueUpdate_data()
{
    QTest::addColumn<QString>("pcAtFirst");  // what the PC reads at the first frame (UTC)
    QTest::addColumn<QStringList>("frames"); // one a second; the update is due on the last
    QTest::addColumn<int>("clockZone");      // from the last settings report; -1: none yet
    QTest::addColumn<bool>("steppedBefore"); // the PC was already stepped in this run
    QTest::addColumn<QString>("action");
    QTest::addColumn<double>("stepSeconds"); // for step and ask
    QTest::addColumn<QString>("text");       // what the reason says, in part; empty: nothing

    const QString pc = QStringLiteral("2026-12-16T14:07:01.000Z");
    // Four frames: when within the second they come is known from the fourth.
    const QStringList running = run(QStringLiteral("12-16-26 14:07:01"), 4);

    QTest::newRow("PC right: a step of nothing")
        << pc << running << -1 << false << "step" << 0.0 << QString();
    QTest::newRow("PC 12 ms behind")
        << "2026-12-16T14:07:00.988Z" << running << -1 << true << "step" << 0.012 << QString();
    QTest::newRow("three frames: when they come is not known yet")
        << pc << running.mid(0, 3) << -1 << false << "wait" << 0.0 << "too few frames yet";
    QTest::newRow("unconfirmed: the first frame") << pc << QStringList{"12-16-26 14:07:01"} << -1
                                                  << false << "wait" << 0.0 << "not confirmed";
    QTest::newRow("unconfirmed: a second repeated")
        << pc << running.mid(0, 3) + QStringList{"12-16-26 14:07:03"} << -1 << false << "wait"
        << 0.0 << "not confirmed";
    // A receiver without a fix counts from its epoch, 01-06-1980; the frame's two-digit year
    // reads as 2080: no clock with a fix is that far ahead of this program.
    QTest::newRow("year 80") << pc << run(QStringLiteral("01-06-80 00:00:01"), 4) << -1 << false
                             << "refuse" << 0.0
                             << "The clock reports 01-06-2080, more than 30 years after this "
                                "program was built (a receiver without a fix); the PC clock was "
                                "left alone";
    QTest::newRow("dated before the build")
        << pc << run(QStringLiteral("10-30-05 14:07:01"), 4) << -1 << false << "refuse" << 0.0
        << "The clock reports 10-30-2005, earlier than this program; the PC clock was left alone";
    // A PC dated before the build has plainly lost its time: it proves nothing, and once the
    // clock's frames have proven theirs it is set without asking.
    QTest::newRow("PC dated before the build: a minute of frames first")
        << "2000-01-01T00:00:09.000Z" << run(QStringLiteral("12-16-26 14:07:01"), 30) << -1 << false
        << "wait" << 0.0
        << "the PC's clock, dated before this program, proves nothing): a minute of them";
    QTest::newRow("PC dated before the build: then set")
        << "2000-01-01T00:00:09.000Z" << run(QStringLiteral("12-16-26 14:07:01"), 61) << -1 << false
        << "step" << 850745212.0 << QString();
    // The clock's time is proven, and it is five hours from the PC's.
    QTest::newRow("clock on UTC-5, PC on UTC: zones named")
        << "2026-12-16T19:07:01.000Z" << run(QStringLiteral("12-16-26 14:07:01"), 61) << 5 << false
        << "ask" << -18000.0
        << "the PC is 5 h 00 min ahead of the clock (PC - clock = +18000.000 s).\n\nThat is "
           "within a minute of a whole number of quarter hours: the time zones of the clock and "
           "the PC most likely differ (the clock is set to UTC-05:00, the PC keeps UTC).";
    QTest::newRow("half-hour zone, no settings report yet")
        << "2026-12-16T09:37:01.000Z" << run(QStringLiteral("12-16-26 14:07:01"), 61) << -1 << false
        << "ask" << 16200.0 << "most likely differ (the PC keeps UTC)";
    // A day is no zone, but a date: said as such. A day ahead is what bit 0x01 of the day
    // stuck at 0 makes on an even day: held until that bit reads 1.
    QTest::newRow("PC a day ahead: held until the day's bit reads 1")
        << "2026-12-17T14:07:01.000Z" << run(QStringLiteral("12-16-26 14:07:01"), 61) << -1 << false
        << "wait" << 0.0 << "held until its own frames prove it: bit 0x01 of the day";
    QTest::newRow("PC a day behind, proven: a day, no zone")
        << "2026-12-17T14:07:01.000Z" << run(QStringLiteral("12-18-26 14:07:01"), 61) << -1 << false
        << "ask" << 86400.0
        << "the PC is 1 day behind the clock (PC - clock = -86400.000 s).\n\nSet the PC clock to "
           "the clock's time?";
    // The same day and time a month on: bit 0x01 of February reads 0, as a bit of the month
    // stuck at 1 never would; proven, and said as a month.
    QTest::newRow("PC a month behind, proven: a month")
        << "2027-01-16T14:07:01.000Z" << run(QStringLiteral("02-16-27 14:07:01"), 61) << -1 << false
        << "ask" << 2678400.0
        << "the PC is 1 month behind the clock (PC - clock = -2678400.000 s).\n\nSet the PC "
           "clock to the clock's time?";
    // One step for date and time: across midnight the PC is never a day off.
    QTest::newRow("midnight, PC 50 ms behind: the 00:00:00 frame waits")
        << "2026-12-16T23:59:56.950Z" << run(QStringLiteral("12-16-26 23:59:57"), 4) << -1 << true
        << "wait" << 0.0 << "00:00:00";
    QTest::newRow("midnight, PC 50 ms behind: the next second steps")
        << "2026-12-16T23:59:56.950Z" << run(QStringLiteral("12-16-26 23:59:57"), 5) << -1 << true
        << "step" << 0.05 << QString();
    // 1.3 s off the PC's clock: proven by the frames, from the first known at 23:59:00 until
    // every bit of the seconds has read 1 too.
    QTest::newRow("PC 1.3 s ahead: held until its frames prove it")
        << "2026-12-16T23:58:58.300Z" << run(QStringLiteral("12-16-26 23:58:57"), 30) << -1 << false
        << "wait" << 0.0
        << "the clock reads 1.300 s behind the PC's clock since 23:59:01; held until its own "
           "frames prove it: a minute of them; 26 s of at most 32 s";
    QTest::newRow("PC 1.3 s ahead: then stepped")
        << "2026-12-16T23:58:58.300Z" << run(QStringLiteral("12-16-26 23:58:57"), 40) << -1 << false
        << "step" << -1.3 << QString();
    // Zones keep quarter hours too: within a minute of one is a mismatch, asked about.
    QTest::newRow("PC 14 min 01 s ahead: a quarter hour off")
        << "2026-12-16T14:21:02.000Z" << run(QStringLiteral("12-16-26 14:07:01"), 61) << -1 << false
        << "ask" << -841.0 << "whole number of quarter hours";
    QTest::newRow("PC 13 min 59 s ahead: stepped")
        << "2026-12-16T14:21:00.000Z" << run(QStringLiteral("12-16-26 14:07:01"), 61) << -1 << false
        << "step" << -839.0 << QString();
}

void TestPcClockUpdate::dueUpdate()
{
    QFETCH(QString, pcAtFirst);
    QFETCH(QStringList, frames);
    QFETCH(int, clockZone);
    QFETCH(bool, steppedBefore);
    QFETCH(QString, action);
    QFETCH(double, stepSeconds);
    QFETCH(QString, text);
    qputenv("TZ", Utc);

    KeeperRun run(pcAtFirst, QDate(2026, 12, 16));
    if (clockZone >= 0)
        run.keeper.setClockZone(clockZone);
    if (steppedBefore)
        run.keeper.stepped();
    run.feed(frames);
    const UpdateDecision d = run.keeper.decide();

    QCOMPARE(actionName(d.action), action);
    if (action == QLatin1String("step") || action == QLatin1String("ask"))
        QCOMPARE(static_cast<double>(d.step.count()) / 1e6, stepSeconds);
    if (text.isEmpty())
        QVERIFY2(d.text.isEmpty(), qPrintable(d.text));
    else
        QVERIFY2(d.text.contains(text), qPrintable(d.text));
}

// "Leave it" holds for the difference the user saw, not for every large one after it.
void TestPcClockUpdate::leftAloneHoldsForThatDifference()
{
    qputenv("TZ", Utc);
    KeeperRun run(QStringLiteral("2026-12-16T19:07:01.000Z"), QDate(2026, 12, 16));
    // The clock's time is proven once its frames have run a minute.
    run.feed(::run(QStringLiteral("12-16-26 14:07:01"), 61));
    UpdateDecision d = run.keeper.decide();
    QCOMPARE(d.action, UpdateAction::Ask);
    run.keeper.leaveAlone(d.step);

    run.feed({"12-16-26 14:08:02"});
    d = run.keeper.decide();
    QCOMPARE(d.action, UpdateAction::Refuse);
    QCOMPARE(d.hold, Hold::LeftAlone);

    // 50 s more apart: a new time, held until its frames prove it, then still the difference
    // the user left alone.
    run.feed(::run(QStringLiteral("12-16-26 14:07:14"), 2));
    QCOMPARE(run.keeper.decide().hold, Hold::Jumped);
    run.feed(::run(QStringLiteral("12-16-26 14:07:16"), 45));
    QCOMPARE(run.keeper.decide().hold, Hold::LeftAlone);

    // More than a minute more: a new difference, asked about again.
    run.feed(::run(QStringLiteral("12-16-26 14:05:01"), 61));
    QCOMPARE(run.keeper.decide().action, UpdateAction::Ask);

    run.keeper.leaveAlone(run.keeper.decide().step);
    QCOMPARE(run.keeper.decide().hold, Hold::LeftAlone);
    run.keeper.restart(); // "Update PC Clock" ticked again
    QCOMPARE(run.keeper.decide().action, UpdateAction::Ask);
}

void TestPcClockUpdate::troubleShownOncePerEpisode()
{
    TroubleLatch latch;
    QVERIFY(latch.begins(QStringLiteral("Access denied")));
    QVERIFY(!latch.begins(QStringLiteral("Access denied")));
    QVERIFY(latch.begins(QStringLiteral("Automatic time synchronization is enabled")));
    QVERIFY(!latch.begins(QStringLiteral("Automatic time synchronization is enabled")));
    latch.clear(); // an update went through in between
    QVERIFY(latch.begins(QStringLiteral("Automatic time synchronization is enabled")));
}

void TestPcClockUpdate::spans_data()
{
    QTest::addColumn<qlonglong>("us");
    QTest::addColumn<QString>("text");
    QTest::newRow("under a minute") << -3250000LL << "3.250 s";
    QTest::newRow("minutes") << 754000000LL << "12 min 34 s";
    QTest::newRow("hours") << 18000000000LL << "5 h 00 min";
    // Rounded to the last unit said, not cut.
    QTest::newRow("10799.97 s is 3 h") << 10799970000LL << "3 h 00 min";
    QTest::newRow("59.9996 s is a minute") << 59999600LL << "1 min 00 s";
    QTest::newRow("12 min 33.5 s") << 753500000LL << "12 min 34 s";
    QTest::newRow("a day and an hour") << (86400LL + 3660) * 1000000 << "1 day 1 h 01 min";
    QTest::newRow("a day, said as one") << 86400LL * 1000000 << "1 day";
    QTest::newRow("30 days 3 h 1 min 7.6 s") << 2602867600000LL << "30 days 3 h 01 min";
    QTest::newRow("years") << 1704153600LL * 1000000 << "about 54 years";
}

void TestPcClockUpdate::spans()
{
    QFETCH(qlonglong, us);
    QFETCH(QString, text);
    QCOMPARE(spanText(std::chrono::microseconds(us)), text);
}

void TestPcClockUpdate::zoneCodes_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    QTest::newRow("UTC") << 0 << "UTC";
    QTest::newRow("-5") << 5 << "UTC-05:00";
    QTest::newRow("-11.5") << 43 << "UTC-11:30";
    QTest::newRow("+5.5") << 53 << "UTC+05:30";
    QTest::newRow("+12") << 28 << "UTC+12:00";
}

void TestPcClockUpdate::zoneCodes()
{
    QFETCH(int, code);
    QFETCH(QString, text);
    QCOMPARE(zoneCodeText(code), text);
}

QTEST_GUILESS_MAIN(TestPcClockUpdate)
#include "test_pcclockupdate.moc"
