// SPDX-License-Identifier: MIT
#include "pctime/pctimepipeline.h"

#include "recordingchronysender.h"
#include "wire.h"

#include <QDateTime>
#include <QMap>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>

using namespace hv::pctime;
using hv::link::TimePayload;
using hv::reports::clockReport;
using std::chrono::microseconds;
using std::chrono::milliseconds;
using std::chrono::seconds;
using std::chrono::steady_clock;
using std::chrono::system_clock;

namespace {

const steady_clock::time_point T0 = steady_clock::time_point{} + std::chrono::hours(1);

// "MM-DD-YY HH:MM:SS", as the clock's display reads it.
TimePayload frameAt(const QString &text)
{
    const QByteArray bytes = hv::wire::timePayload(text);
    TimePayload p{};
    std::copy(bytes.begin(), bytes.end(), p.begin());
    return p;
}

system_clock::time_point utc(const QString &iso)
{
    return system_clock::time_point(
        milliseconds(QDateTime::fromString(iso, Qt::ISODateWithMs).toMSecsSinceEpoch()));
}

// A pipeline whose PC runs with the steady clock and reads `pcAtFirst` at the first frame.
struct Run
{
    std::shared_ptr<steady_clock::time_point> now = std::make_shared<steady_clock::time_point>(T0);
    hv::test::RecordingChronySender sender;
    ClockReadings pc;
    PcTimePipeline pipeline;

    explicit Run(const QString &pcAtFirst)
        : pc(readings(utc(pcAtFirst)))
        , pipeline(QDate(2026, 12, 16), sender, pc)
    {}

    ClockReadings readings(system_clock::time_point base)
    {
        auto n = now;
        return {[n, base] {
                    return base + std::chrono::duration_cast<system_clock::duration>(*n - T0);
                },
                [n] { return *n; }};
    }

    // Each frame's last byte `lateMs` after the whole second; the pipeline takes it at once.
    const Measurement &feed(const QString &frame, int lateMs = 0)
    {
        const steady_clock::time_point at = *now + milliseconds(lateMs);
        const TimePayload p = frameAt(frame);
        const bool confirmed = pipeline.arrived(p, at);
        *now = at;
        // Stamped on both clocks as the line's reader does.
        const Measurement &m = pipeline.take(clockReport(p), confirmed, {at, pc.system()});
        *now = at - milliseconds(lateMs) + std::chrono::seconds(1);
        return m;
    }
};

// What goes wrong on the line in a scenario, separated by commas: "stuck 6:0x20" (bits of a
// payload byte, by its position 1 to 12, held at 1) or "clear 11:0x08" (held at 0), from the
// first frame or "from 120"; "jump 60:+1.5" (from frame 60 on the clock reads 1.5 s more,
// and sends its frames at its own whole seconds); "late 70:60" (frame 70's last byte 60 ms
// late); "stall 30" (30 % of the frames held up 30-500 ms, always the same ones).
struct Faults
{
    int stuckByte = 0;
    int stuckMask = 0;
    bool stuckAtOne = true;
    int stuckFrom = 0;
    int jumpAt = -1;
    qint64 jumpByMs = 0;
    QMap<int, int> lateMs;

    Faults(const QString &text, int frames)
    {
        std::mt19937 random(7);
        for (const QString &fault : text.split(QStringLiteral(", "), Qt::SkipEmptyParts)) {
            const QString kind = fault.section(QLatin1Char(' '), 0, 0);
            const QString at = fault.section(QLatin1Char(' '), 1).section(QLatin1Char(':'), 0, 0);
            const QString what = fault.section(QLatin1Char(':'), 1);
            if (kind == QLatin1String("stuck") || kind == QLatin1String("clear")) {
                stuckByte = at.toInt();
                stuckMask = what.toInt(nullptr, 0);
                stuckAtOne = kind == QLatin1String("stuck");
            } else if (kind == QLatin1String("from")) {
                stuckFrom = at.toInt();
            } else if (kind == QLatin1String("jump")) {
                jumpAt = at.toInt();
                jumpByMs = std::llround(what.toDouble() * 1000);
            } else if (kind == QLatin1String("late")) {
                lateMs.insert(at.toInt(), what.toInt());
            } else if (kind == QLatin1String("stall")) {
                for (int i = 0; i < frames; ++i) {
                    const bool stalls = int(random() % 100) < at.toInt();
                    const int by = 30 + int(random() % 471);
                    if (stalls)
                        lateMs.insert(i, by);
                }
            } else {
                qFatal("unknown fault '%s'", qPrintable(fault));
            }
        }
    }

    // The clock's time minus the right time from frame `i` on, in ms.
    qint64 clockAheadMs(int i) const { return jumpAt >= 0 && i >= jumpAt ? jumpByMs : 0; }
    // When the clock sends frame `i` after the right time's whole second: at its own second.
    qint64 sentAfterMs(int i) const { return (1000 - clockAheadMs(i) % 1000) % 1000; }
};

// "+05:30" in seconds east of UTC.
int zoneSeconds(const QString &zone)
{
    const int minutes = zone.mid(1, 2).toInt() * 60 + zone.mid(4, 2).toInt();
    return (zone.startsWith(QLatin1Char('-')) ? -60 : 60) * minutes;
}

// The clock's zone code for whole and half hours: the hours, 0x10 east, 0x20 a half hour more.
int zoneCode(int secondsEast)
{
    const int minutes = std::abs(secondsEast) / 60;
    return minutes / 60 | (secondsEast > 0 ? 0x10 : 0) | (minutes % 60 == 30 ? 0x20 : 0);
}

QString wholeSeconds(microseconds d)
{
    const auto s = std::llround(static_cast<double>(d.count()) / 1e6);
    return s > 0 ? QStringLiteral("+%1").arg(s) : QString::number(s);
}

} // namespace

// Frames to offsets, history and chrony's samples: the way from the line to the PC's time.
class TestPcTimePipeline : public QObject
{
    Q_OBJECT
private slots:
    void init() { qputenv("TZ", "UTC0"); }
    void offsets_data();
    void offsets();
    void chronyGetsOneSamplePerConfirmedFrame();
    void stepModeFeedsNothingAndMarksSteps();
    void aStepAsksAgainWhatWasLeftAlone();
    void chronyStateIsNewsOnlyWhenItChanges();
    void oneSetOfRules_data();
    void oneSetOfRules();
    void readoutText_data();
    void readoutText();
};

void TestPcTimePipeline::offsets_data()
{
    QTest::addColumn<QString>("pcAtFirst");
    QTest::addColumn<QStringList>("frames"); // one a second, each 3 ms after its second
    QTest::addColumn<int>("lineDelayUs");
    // The PC minus the clock, as the history keeps it: one per frame measured, in order.
    QTest::addColumn<QList<double>>("pcMinusClockMs");

    // Five frames: the first has nothing to vouch for it, and where within the second they come
    // is known from the fourth; the last byte comes 3 ms after the second.
    const QString pc = QStringLiteral("2026-12-16T14:06:59.000Z");
    const QStringList five{"12-16-26 14:06:59", "12-16-26 14:07:00", "12-16-26 14:07:01",
                           "12-16-26 14:07:02", "12-16-26 14:07:03"};
    QTest::newRow("PC right, line 3 ms") << pc << five << 0 << QList<double>{3.0, 3.0};
    QTest::newRow("line delay counted in") << pc << five << 3000 << QList<double>{0.0, 0.0};
    QTest::newRow("PC 12 ms ahead")
        << "2026-12-16T14:06:59.012Z" << five << 0 << QList<double>{15.0, 15.0};
    QTest::newRow("PC 20 ms behind")
        << "2026-12-16T14:06:58.980Z" << five << 0 << QList<double>{-17.0, -17.0};
    QTest::newRow("across midnight")
        << "2026-12-16T23:59:57.000Z"
        << QStringList{"12-16-26 23:59:57", "12-16-26 23:59:58", "12-16-26 23:59:59",
                       "12-17-26 00:00:00", "12-17-26 00:00:01"}
        << 0 << QList<double>{3.0, 3.0};
    QTest::newRow("a damaged frame measures nothing, nor the one after it")
        << pc << QStringList{"12-16-26 14:06:59", "12-16-26 14:07:00", "12-16-26 14:07:01",
                             "12-16-26 14:07:02", "12-16-26 14:37:03", "12-16-26 14:07:04",
                             "12-16-26 14:07:05"}
        << 0 << QList<double>{3.0, 3.0};
    // Five hours is a zone, not an offset: never plotted, never fed.
    QTest::newRow("a zone apart") << "2026-12-16T19:06:59.000Z" << five << 0 << QList<double>{};
}

void TestPcTimePipeline::offsets()
{
    QFETCH(QString, pcAtFirst);
    QFETCH(QStringList, frames);
    QFETCH(int, lineDelayUs);
    QFETCH(QList<double>, pcMinusClockMs);

    Run run(pcAtFirst);
    run.pipeline.setMode(PcTimeMode::FeedChrony);
    run.pipeline.keeper().setLineDelay(std::chrono::microseconds(lineDelayUs));
    for (const QString &frame : frames)
        run.feed(frame, 3);

    QList<double> plotted, fed;
    for (const OffsetPoint &p : run.pipeline.history().points())
        plotted << p.pcMinusClockMs;
    for (const auto &s : run.sender.samples)
        fed << s.offsetSeconds * 1000;
    QCOMPARE(plotted, pcMinusClockMs);
    // chrony's sample carries the opposite, the clock minus the PC, as chrony expects it.
    QCOMPARE(fed.size(), pcMinusClockMs.size());
    for (int i = 0; i < fed.size(); ++i)
        QVERIFY2(qAbs(fed[i] + pcMinusClockMs[i]) < 1e-9, qPrintable(QString::number(fed[i])));
}

void TestPcTimePipeline::chronyGetsOneSamplePerConfirmedFrame()
{
    Run run(QStringLiteral("2026-12-16T14:06:59.000Z"));
    run.pipeline.setMode(PcTimeMode::FeedChrony);
    run.pipeline.chrony().setPath(QStringLiteral("/run/chrony.test.sock"));
    // Where within the second the frames come is known from the fourth.
    for (const char *frame : {"12-16-26 14:06:59", "12-16-26 14:07:00", "12-16-26 14:07:01"}) {
        run.feed(QLatin1String(frame), 2);
        QVERIFY(!run.pipeline.fedLast());
    }
    run.feed(QStringLiteral("12-16-26 14:07:02"), 2);
    QVERIFY(run.pipeline.fedLast());
    QCOMPARE(run.sender.samples.size(), 1u);
    const auto &s = run.sender.samples[0];
    QCOMPARE(s.path, QStringLiteral("/run/chrony.test.sock"));
    // tv is the PC's clock at the last byte, never later; the offset is the clock minus tv.
    QCOMPARE(QDateTime::fromMSecsSinceEpoch(
                 std::chrono::duration_cast<milliseconds>(s.tv.time_since_epoch()).count(), Qt::UTC)
                 .toString(Qt::ISODateWithMs),
             QStringLiteral("2026-12-16T14:07:02.002Z"));
    QCOMPARE(s.offsetSeconds, -0.002);
    QCOMPARE(run.pipeline.history().points().back().use, OffsetUse::Fed);
}

void TestPcTimePipeline::stepModeFeedsNothingAndMarksSteps()
{
    Run run(QStringLiteral("2026-12-16T14:06:59.000Z"));
    for (const char *frame :
         {"12-16-26 14:06:59", "12-16-26 14:07:00", "12-16-26 14:07:01", "12-16-26 14:07:02"})
        run.feed(QLatin1String(frame));
    run.pipeline.stepped();
    run.feed(QStringLiteral("12-16-26 14:07:03"));
    QVERIFY(run.sender.samples.empty());
    const auto &points = run.pipeline.history().points();
    QCOMPARE(points.size(), 2u);
    QCOMPARE(points[0].use, OffsetUse::Stepped);
    QCOMPARE(points[1].use, OffsetUse::Measured);
}

// "Leave it" holds until the PC is stepped: a step the pipeline is told of reaches the keeper, and
// the difference left alone is asked about again.
void TestPcTimePipeline::aStepAsksAgainWhatWasLeftAlone()
{
    Run run(QStringLiteral("2026-12-16T19:07:01.000Z"));
    // The clock's time is proven once its frames have run a minute.
    const QDateTime first(QDate(2026, 12, 16), QTime(14, 7, 1), Qt::UTC);
    for (int i = 0; i < 61; ++i)
        run.feed(first.addSecs(i).toString(QStringLiteral("MM-dd-yy HH:mm:ss")));
    PcClockKeeper &keeper = run.pipeline.keeper();
    const UpdateDecision asked = keeper.decide();
    QCOMPARE(asked.action, UpdateAction::Ask);
    keeper.leaveAlone(asked.step);
    QCOMPARE(keeper.decide().hold, Hold::LeftAlone);

    run.pipeline.stepped();
    const UpdateDecision again = keeper.decide();
    QCOMPARE(again.action, UpdateAction::Ask);
    QCOMPARE(again.step, asked.step);
}

void TestPcTimePipeline::chronyStateIsNewsOnlyWhenItChanges()
{
    Run run(QStringLiteral("2026-12-16T14:07:01.000Z"));
    run.pipeline.setMode(PcTimeMode::FeedChrony);
    QList<bool> news;
    const auto frame = [&](int sec) {
        run.feed(QStringLiteral("12-16-26 14:07:%1").arg(sec, 2, 10, QLatin1Char('0')));
        news << run.pipeline.chronyChanged();
    };
    for (int sec = 1; sec <= 3; ++sec)
        frame(sec);
    frame(4); // the first sample: feeding
    frame(5);
    run.sender.outcome = SendOutcome{ENOENT, QStringLiteral("No such file or directory")};
    frame(6); // chrony went away
    frame(7);
    run.sender.outcome = SendOutcome{};
    frame(8); // back
    QCOMPARE(news, (QList<bool>{false, false, false, true, false, true, false, true}));
    QCOMPARE(run.pipeline.chrony().state(), ChronyFeed::State::Feeding);
}

void TestPcTimePipeline::readoutText_data()
{
    QTest::addColumn<QString>("pcAtFirst");
    QTest::addColumn<int>("zone"); // the clock's, from its settings report; -1: unknown
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("words");
    QTest::newRow("PC ahead") << "2026-12-16T14:07:01.000Z" << -1 << "+3.0 ms"
                              << "the PC's clock is 3.0 ms ahead of the master clock";
    QTest::newRow("PC behind, seconds") << "2026-12-16T14:06:58.500Z" << -1 << "-2.497 s"
                                        << "the PC's clock is 2.497 s behind the master clock";
    QTest::newRow("zones apart") << "2026-12-16T19:07:01.000Z" << 5 << "5 h 00 min ahead"
                                 << "the PC is 5 h 00 min ahead of the clock: their time zones "
                                    "differ (the clock is set to UTC-05:00, the PC keeps UTC)";
}

void TestPcTimePipeline::readoutText()
{
    QFETCH(QString, pcAtFirst);
    QFETCH(int, zone);
    QFETCH(QString, text);
    QFETCH(QString, words);
    Run run(pcAtFirst);
    for (int sec = 1; sec <= 3; ++sec)
        run.feed(QStringLiteral("12-16-26 14:07:%1").arg(sec, 2, 10, QLatin1Char('0')), 3);
    const Measurement &m = run.feed(QStringLiteral("12-16-26 14:07:04"), 3);
    QCOMPARE(pcMinusClockText(m), text);
    QCOMPARE(pcMinusClockWords(m, zone < 0 ? std::nullopt : std::optional<int>(zone)), words);
}

// Nights and faults on the way from the line to the PC, the same rules whether the PC is stepped
// (an update due on every frame, as with a period of 1 s) or chrony is fed. Whatever the row,
// nothing is ever stepped on or fed more than 20 ms off the clock's right time.
void TestPcTimePipeline::oneSetOfRules_data()
{
    QTest::addColumn<QByteArray>("zone");      // the PC's, as a POSIX rule
    QTest::addColumn<QString>("clockAtFirst"); // the right time at the first frame (UTC)
    QTest::addColumn<QString>("pcAtFirst");    // what the PC reads then
    QTest::addColumn<QString>("clockZone");    // the clock's fixed offset; empty: the PC's zone
    QTest::addColumn<int>("frames");           // one a second, each 3 ms after its second
    QTest::addColumn<QString>("faults");
    QTest::addColumn<QString>("mode"); // "chrony"; "step" answering "Leave it", or "step, yes"
    // Each new whole number of seconds the PC was moved or fed by, at the frame it first came.
    QTest::addColumn<QString>("moved");
    QTest::addColumn<int>("count"); // frames the PC was moved on or fed
    QTest::addColumn<int>("questions");
    QTest::addColumn<QString>("said"); // in one of the reasons given; empty: no reason at all
    // How many things were said: reasons that differ before their first ';'; -1: not counted.
    QTest::addColumn<int>("topics");
    QTest::addColumn<int>("late"); // late frames counted in the last hour; -1: not counted

    const QByteArray utc0("UTC0");
    const QByteArray newYork("EST5EDT,M3.2.0,M11.1.0");
    const QByteArray berlin("CET-1CEST,M3.5.0,M10.5.0/3");
    const QString at1406 = QStringLiteral("2026-06-15T14:06:40.000Z");
    const QStringList modes{QStringLiteral("chrony"), QStringLiteral("step")};

    // The PC agrees: the fourth frame, the first whose place in the second is known, is used.
    for (const QString &mode : modes)
        QTest::addRow("the PC agrees, %s", qPrintable(mode))
            << utc0 << at1406 << at1406 << QString() << 20 << QString() << mode << "0@3" << 17 << 0
            << QString() << 0 << 0;

    // Bits stuck before the start, the PC right: the right time agrees with the PC and is
    // used; the wrong one is held, and said, whenever it comes back.
    // Bit 0x20 of the seconds at 1: seconds 0-27 read 32-59, 28-31 read no time.
    for (const QString &mode : modes)
        QTest::addRow("seconds 0x20 at 1, %s", qPrintable(mode))
            << utc0 << at1406 << at1406 << QString() << 150 << "stuck 6:0x20" << mode << "0@3" << 71
            << 0
            << "the clock jumped +32.000 s at 14:07:01; held until its own frames "
               "prove it: a minute of them; 0 s of at most 27 s"
            << 3 << 0;
    // Started on a wrong stretch: the right time comes at :32, the first confirmed at :33.
    QTest::newRow("seconds 0x20 at 1, started on a wrong stretch, chrony")
        << utc0 << "2026-06-15T14:07:05.000Z"
        << "2026-06-15T14:07:05.000Z" << QString() << 150 << "stuck 6:0x20"
        << "chrony"
        << "0@28" << 56 << 0 << "the clock reads 31.997 s ahead of the PC's clock since 14:07:08"
        << 3 << 0;
    // Bit 0x20 of the seconds at 0: seconds 32-59 read 0-27.
    QTest::newRow("seconds 0x20 at 0, started on a wrong stretch, step")
        << utc0 << at1406 << at1406 << QString() << 150 << "clear 6:0x20"
        << "step"
        << "0@21" << 71 << 0 << "the clock reads 32.003 s behind the PC's clock since 14:06:43" << 3
        << 0;
    // Bits 0x10 and 0x01 of the seconds at 1: 0x01 leaves no two frames a second apart.
    QTest::newRow("seconds 0x10 at 1, chrony")
        << utc0 << at1406 << at1406 << QString() << 150 << "stuck 6:0x10"
        << "chrony"
        << "0@9" << 63 << 0 << "the clock jumped +16.000 s at 14:07:01" << 6 << 0;
    QTest::newRow("seconds 0x01 at 1, step")
        << utc0 << at1406 << at1406 << QString() << 150 << "stuck 6:0x01"
        << "step" << QString() << 0 << 0 << QString() << 0 << 0;
    // Bit 0x20 of the minutes at 1: 28 minutes of a time 32 minutes ahead, then four minutes of
    // no time at all. Never asked about: it is never proven.
    QTest::newRow("minutes 0x20 at 1, two hours, step")
        << utc0 << "2026-06-15T14:40:00.000Z"
        << "2026-06-15T14:40:00.000Z" << QString() << 7200 << "stuck 11:0x20"
        << "step"
        << "0@3" << 3355 << 0
        << "the clock jumped +32 min 00 s at 15:00:01; held until its own frames prove it: a "
           "minute of them, and bit 0x20 of the minutes read as 0, which a bit stuck at 1 never "
           "does; 0 s of at most 27 min 59 s"
        << 2 << 0;
    // Bit 0x08 of the minutes at 0: minutes 8-15, 24-31, ... read 8 less.
    QTest::newRow("minutes 0x08 at 0, chrony")
        << utc0 << "2026-06-15T14:06:40.000Z"
        << "2026-06-15T14:06:40.000Z" << QString() << 1500 << "clear 11:0x08"
        << "chrony"
        << "0@3" << 556 << 0
        << "bit 0x08 of the minutes read as 1, which a bit stuck at 0 never "
           "does"
        << 2 << 0;
    // Bit 0x10 of the hours at 1: hours 0-7 read 16 hours on.
    QTest::newRow("hours 0x10 at 1, started on a wrong stretch, chrony")
        << utc0 << "2026-06-15T02:00:00.000Z"
        << "2026-06-15T02:00:00.000Z" << QString() << 600 << "stuck 10:0x10"
        << "chrony" << QString() << 0 << 0
        << "the clock reads 16 h 00 min ahead of the PC's clock since 02:00:03; held until its "
           "own frames prove it: a minute of them, and bit 0x10 of the hours read as 0"
        << 1 << 0;
    // Bit 0x01 of the day at 1: an even day reads as the next.
    QTest::newRow("day 0x01 at 1, started on a wrong stretch, step")
        << utc0 << "2026-06-14T23:58:00.000Z"
        << "2026-06-14T23:58:00.000Z" << QString() << 300 << "stuck 7:0x01"
        << "step"
        << "0@121" << 179 << 0
        << "the clock reads 1 day ahead of the PC's clock since 23:58:03; held until its own "
           "frames prove it: a minute of them, and bit 0x01 of the day read as 0"
        << 1 << 0;

    // Bits that stick after the start: the time held is kept, the wrong one held back.
    QTest::newRow("minutes 0x08 at 1, after the start, step")
        << utc0 << at1406 << at1406 << QString() << 1500 << "stuck 11:0x08, from 30"
        << "step"
        << "0@3" << 965 << 0 << "the clock jumped +8 min 00 s at 14:07:11" << 2 << 0;
    QTest::newRow("hours 0x10 at 1, after the start, chrony")
        << utc0 << "2026-06-15T03:58:00.000Z"
        << "2026-06-15T03:58:00.000Z" << QString() << 300 << "stuck 10:0x10, from 30"
        << "chrony"
        << "0@3" << 27 << 0
        << "the clock jumped +16 h 00 min at 03:58:31; held until its own frames prove it: a "
           "minute of them, and bit 0x10 of the hours read as 0"
        << 1 << 0;
    QTest::newRow("day 0x01 at 1, after the start, chrony")
        << utc0 << "2026-06-13T23:58:00.000Z"
        << "2026-06-13T23:58:00.000Z" << QString() << 300 << "stuck 7:0x01, from 30"
        << "chrony"
        << "0@3" << 117 << 0 << "the clock jumped +1 day at 00:00:01" << 1 << 0;

    // A PC off at the start by a shape no byte's fault makes: the clock's frames prove their
    // time within a minute; chrony is fed it whatever the offset, and step mode asks first
    // above 1000 s.
    struct Off
    {
        const char *name;
        const char *pc;
        const char *moved;
        bool large; // step mode asks first
    };
    const Off offs[] = {
        {"+30.4 s", "2026-06-15T14:07:10.400Z", "-30@20", false},
        {"-5 min 12.7 s", "2026-06-15T14:01:27.300Z", "+313@20", false},
        {"+2 h 17 min 23 s", "2026-06-15T16:24:03.000Z", "-8243@20", true},
        {"+30 days 3 h 1 min 7.6 s", "2026-07-15T17:07:47.600Z", "-2602868@20", true},
    };
    for (const Off &off : offs) {
        QTest::addRow("PC %s, chrony", off.name)
            << utc0 << at1406 << QString::fromLatin1(off.pc) << QString() << 100 << QString()
            << "chrony" << QString::fromLatin1(off.moved) << 80 << 0 << "the clock reads" << 1 << 0;
        const bool large = off.large;
        QTest::addRow("PC %s, step", off.name)
            << utc0 << at1406 << QString::fromLatin1(off.pc) << QString() << 100 << QString()
            << "step, yes" << QString::fromLatin1(off.moved) + QStringLiteral(" 0@21") << 80
            << (large ? 1 : 0) << "the clock reads" << (large ? 2 : 1) << 0;
    }
    // A change of the clock that no bit makes, by a fraction of a second: its frames come half
    // a second later within the second, are judged late until ten have come alike, and prove
    // the new time within a minute after that. Said once.
    // (Fed 1.497 s: its last byte in 3 ms after the second; stepped 1.500 s, the PC having been
    // stepped 3 ms back before.)
    for (const QString &mode : modes)
        QTest::addRow("a real change of +1.5 s, %s", qPrintable(mode))
            << utc0 << at1406 << at1406 << QString() << 300 << "jump 120:+1.5" << mode
            << (mode == QLatin1String("chrony") ? "0@3 +1@138" : "0@3 +2@138") << 279 << 0
            << "the clock jumped +1.500 s at 14:08:49" << 1 << 9;
    // Frames held up 30-500 ms, most of them or a third: the earliest arrivals mark the second,
    // and nothing stalled is used.
    for (const QString &mode : modes) {
        QTest::addRow("30 %% of frames held up, %s", qPrintable(mode))
            << utc0 << at1406 << at1406 << QString() << 600 << "stall 30" << mode << "0@5" << 409
            << 0 << QString() << 0 << 186;
        QTest::addRow("60 %% of frames held up, %s", qPrintable(mode))
            << utc0 << at1406 << at1406 << QString() << 600 << "stall 60" << mode << "0@7" << 238
            << 0 << QString() << 0 << 355;
    }
    QTest::newRow("60 % of frames held up, PC +30.4 s, chrony")
        << utc0 << at1406 << "2026-06-15T14:07:10.400Z" << QString() << 300 << "stall 60"
        << "chrony"
        << "-30@20" << 108 << 0 << "the clock reads" << 1 << 179;

    // Nepal keeps +05:45; the clock holds whole and half hours only.
    QTest::newRow("PC on +05:45, clock on +05:30, chrony")
        << QByteArray("<+0545>-5:45") << at1406 << at1406 << "+05:30" << 40 << QString() << "chrony"
        << QString() << 0 << 0
        << "the PC is 15 min 00 s ahead of the clock: their time zones differ (the clock is set "
           "to UTC+05:30, the PC keeps UTC+05:45)"
        << 2 << 0;
    QTest::newRow("PC on +05:45, clock on +05:30, step")
        << QByteArray("<+0545>-5:45") << at1406 << at1406 << "+05:30" << 40 << QString() << "step"
        << QString() << 0 << 1
        << "within a minute of a whole number of quarter hours: the time zones of the clock and "
           "the PC most likely differ (the clock is set to UTC+05:30, the PC keeps UTC+05:45)"
        << 3 << 0;
    // The night the clocks go back, both passes of 01:00-01:59 in New York and 02:00-02:59 in
    // Berlin; only the frame at the change, which reads an hour back, is not confirmed.
    QTest::newRow("autumn night, New York, chrony")
        << newYork << "2026-11-01T05:58:00.000Z"
        << "2026-11-01T05:58:00.000Z" << QString() << 300 << QString() << "chrony"
        << "0@3" << 296 << 0 << QString() << 0 << 0;
    QTest::newRow("autumn night, New York, 01:50 the second time, step")
        << newYork << "2026-11-01T06:50:00.000Z"
        << "2026-11-01T06:50:00.000Z" << QString() << 20 << QString() << "step"
        << "0@3" << 17 << 0 << QString() << 0 << 0;
    QTest::newRow("autumn night, Berlin, step")
        << berlin << "2026-10-25T00:58:00.000Z"
        << "2026-10-25T00:58:00.000Z" << QString() << 300 << QString() << "step"
        << "0@3" << 296 << 0 << QString() << 0 << 0;
    // The night the clocks go forward: followed across the change; a clock that keeps no summer
    // time names an hour that does not exist on the PC.
    QTest::newRow("spring night, Berlin, chrony")
        << berlin << "2026-03-29T00:58:00.000Z"
        << "2026-03-29T00:58:00.000Z" << QString() << 300 << QString() << "chrony"
        << "0@3" << 296 << 0 << QString() << 0 << 0;
    QTest::newRow("spring night, New York, clock on standard time, chrony")
        << newYork << "2026-03-08T06:58:00.000Z"
        << "2026-03-08T06:58:00.000Z"
        << "-05:00" << 180 << QString() << "chrony"
        << "0@3" << 117 << 0 << "02:00:00 does not exist on 03-08-2026 in the PC's time zone" << -1
        << 0;
    QTest::newRow("spring night, New York, clock on standard time, step")
        << newYork << "2026-03-08T06:58:00.000Z"
        << "2026-03-08T06:58:00.000Z"
        << "-05:00" << 180 << QString() << "step"
        << "0@3" << 117 << 0 << "02:00:00 does not exist on 03-08-2026 in the PC's time zone" << -1
        << 0;
    // 60 ms behind the earliest is held up; 15 ms is within the spread.
    for (const QString &mode : modes)
        QTest::addRow("a late frame, %s", qPrintable(mode))
            << utc0 << at1406 << at1406 << QString() << 120 << "late 70:60, late 90:15" << mode
            << "0@3" << 116 << 0 << QString() << 0 << 1;
}

void TestPcTimePipeline::oneSetOfRules()
{
    QFETCH(QByteArray, zone);
    QFETCH(QString, clockAtFirst);
    QFETCH(QString, pcAtFirst);
    QFETCH(QString, clockZone);
    QFETCH(int, frames);
    QFETCH(QString, faults);
    QFETCH(QString, mode);
    QFETCH(QString, moved);
    QFETCH(int, count);
    QFETCH(int, questions);
    QFETCH(QString, said);
    QFETCH(int, topics);
    QFETCH(int, late);
    qputenv("TZ", zone);

    const Faults f(faults, frames);
    const bool chrony = mode == QLatin1String("chrony");
    const bool yes = mode == QLatin1String("step, yes");
    auto now = std::make_shared<steady_clock::time_point>(T0);
    auto stepped = std::make_shared<microseconds>(0);
    const system_clock::time_point pcBase = utc(pcAtFirst);
    const ClockReadings readings{[now, stepped, pcBase] {
                                     return pcBase +
                                            std::chrono::duration_cast<system_clock::duration>(
                                                *now - T0 + *stepped);
                                 },
                                 [now] { return *now; }};
    hv::test::RecordingChronySender sender;
    PcTimePipeline pipeline(QDate(2026, 1, 1), sender, readings);
    pipeline.setMode(chrony ? PcTimeMode::FeedChrony : PcTimeMode::Step);
    if (!clockZone.isEmpty())
        pipeline.keeper().setClockZone(zoneCode(zoneSeconds(clockZone)));

    QStringList values;
    QStringList movedAt;
    QStringList reasons;
    int made = 0;
    int asked = 0;
    const qint64 rightMs =
        QDateTime::fromString(clockAtFirst, Qt::ISODateWithMs).toMSecsSinceEpoch();
    const qint64 pcFirstMs = pcBase.time_since_epoch() / std::chrono::milliseconds(1);
    for (int i = 0; i < frames; ++i) {
        // Sent at the clock's own whole second, its last byte in 3 ms later.
        const qint64 sentMs = rightMs + i * 1000LL + f.sentAfterMs(i);
        const qint64 ms = sentMs + f.clockAheadMs(i);
        const QDateTime shown =
            clockZone.isEmpty()
                ? QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime)
                : QDateTime::fromMSecsSinceEpoch(ms, Qt::OffsetFromUTC, zoneSeconds(clockZone));
        const QByteArray bytes = hv::wire::timePayload(
            shown.time().second(), shown.date().day(), shown.date().month(),
            shown.date().year() - 2000, shown.time().hour(), shown.time().minute(), 8);
        TimePayload p{};
        std::copy(bytes.begin(), bytes.end(), p.begin());
        if (f.stuckByte > 0 && i >= f.stuckFrom) {
            std::uint8_t &b = p[std::size_t(f.stuckByte - 1)];
            b = f.stuckAtOne ? std::uint8_t(b | f.stuckMask) : std::uint8_t(b & ~f.stuckMask);
        }

        const milliseconds sinceFirst(sentMs - rightMs + 3);
        const steady_clock::time_point at = T0 + sinceFirst + milliseconds(f.lateMs.value(i));
        *now = at;
        const bool confirmed = pipeline.arrived(p, at);
        // Stamped on both clocks as the line's reader does.
        pipeline.take(clockReport(p), confirmed, {at, readings.system()});
        // The step that would make the PC right, had the frame come on time.
        const microseconds right = milliseconds(ms - (pcFirstMs + sinceFirst.count())) - *stepped;

        std::optional<microseconds> by;
        if (chrony) {
            if (pipeline.fedLast())
                by = microseconds(std::llround(sender.samples.back().offsetSeconds * 1e6));
            if (!pipeline.notFedBecause().isEmpty())
                reasons << pipeline.notFedBecause();
        } else {
            const UpdateDecision d = pipeline.keeper().decide();
            if (d.action == UpdateAction::Ask || d.action == UpdateAction::Refuse ||
                d.hold == Hold::Jumped)
                reasons << d.text;
            if (d.action == UpdateAction::Ask) {
                ++asked;
                if (!yes)
                    pipeline.keeper().leaveAlone(d.step);
            }
            if (d.action == UpdateAction::Step || (d.action == UpdateAction::Ask && yes)) {
                *stepped += d.step;
                pipeline.stepped();
                by = d.step;
            }
        }
        if (by) {
            QVERIFY2(std::chrono::abs(*by - right) <= milliseconds(20),
                     qPrintable(QStringLiteral("frame %1: moved by %2 s, %3 s right")
                                    .arg(i)
                                    .arg(double(by->count()) / 1e6, 0, 'f', 3)
                                    .arg(double(right.count()) / 1e6, 0, 'f', 3)));
            ++made;
            const QString value = wholeSeconds(*by);
            if (!values.contains(value)) {
                values << value;
                movedAt << QStringLiteral("%1@%2").arg(value).arg(i);
            }
        }
    }
    QStringList topicsSaid;
    for (const QString &r : reasons)
        topicsSaid << r.section(QLatin1Char(';'), 0, 0);
    topicsSaid.removeDuplicates();
    reasons.removeDuplicates();
    const QString heard = reasons.mid(0, 3).join(QStringLiteral("\n"));
    QCOMPARE(movedAt.join(QLatin1Char(' ')), moved);
    QCOMPARE(made, count);
    QCOMPARE(asked, questions);
    if (said.isEmpty())
        QVERIFY2(reasons.isEmpty(), qPrintable(heard));
    else
        QVERIFY2(std::any_of(reasons.begin(), reasons.end(),
                             [&](const QString &r) { return r.contains(said); }),
                 qPrintable(heard));
    if (topics >= 0)
        QVERIFY2(topicsSaid.size() == topics, qPrintable(topicsSaid.join(QLatin1Char('\n'))));
    if (late >= 0)
        QCOMPARE(int(pipeline.history().lateInLastHour(*now)), late);
}

QTEST_GUILESS_MAIN(TestPcTimePipeline)
#include "test_pctimepipeline.moc"
