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

// What goes wrong on the line in a scenario, as "stuck 6:0x20" (bits of a payload byte, by its
// position 1 to 12, held at 1), "jump 60:+32" (from frame 60 on the clock reads 32 s more) and
// "late 70:60" (frame 70's last byte 60 ms late), separated by commas.
struct Faults
{
    int stuckByte = 0;
    int stuckMask = 0;
    int jumpAt = -1;
    int jumpBy = 0;
    QMap<int, int> lateMs;

    explicit Faults(const QString &text)
    {
        for (const QString &fault : text.split(QStringLiteral(", "), Qt::SkipEmptyParts)) {
            const QString kind = fault.section(QLatin1Char(' '), 0, 0);
            const QString at = fault.section(QLatin1Char(' '), 1).section(QLatin1Char(':'), 0, 0);
            const QString what = fault.section(QLatin1Char(':'), 1);
            if (kind == QLatin1String("stuck")) {
                stuckByte = at.toInt();
                stuckMask = what.toInt(nullptr, 0);
            } else if (kind == QLatin1String("jump")) {
                jumpAt = at.toInt();
                jumpBy = what.toInt();
            } else if (kind == QLatin1String("late")) {
                lateMs.insert(at.toInt(), what.toInt());
            } else {
                qFatal("unknown fault '%s'", qPrintable(fault));
            }
        }
    }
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

    const QString pc = QStringLiteral("2026-12-16T14:07:01.000Z");
    const QStringList three{"12-16-26 14:07:01", "12-16-26 14:07:02", "12-16-26 14:07:03"};
    // The first frame has nothing to vouch for it; the last byte comes 3 ms after the second.
    QTest::newRow("PC right, line 3 ms") << pc << three << 0 << QList<double>{3.0, 3.0};
    QTest::newRow("line delay counted in") << pc << three << 3000 << QList<double>{0.0, 0.0};
    QTest::newRow("PC 12 ms ahead")
        << "2026-12-16T14:07:01.012Z" << three << 0 << QList<double>{15.0, 15.0};
    QTest::newRow("PC 20 ms behind")
        << "2026-12-16T14:07:00.980Z" << three << 0 << QList<double>{-17.0, -17.0};
    QTest::newRow("across midnight")
        << "2026-12-16T23:59:59.000Z"
        << QStringList{"12-16-26 23:59:59", "12-17-26 00:00:00", "12-17-26 00:00:01"} << 0
        << QList<double>{3.0, 3.0};
    QTest::newRow("a damaged frame measures nothing, nor the one after it")
        << pc
        << QStringList{"12-16-26 14:07:01", "12-16-26 14:07:02", "12-16-26 14:37:03",
                       "12-16-26 14:07:04", "12-16-26 14:07:05"}
        << 0 << QList<double>{3.0, 3.0};
    // Five hours is a zone, not an offset: never plotted, never fed.
    QTest::newRow("a zone apart") << "2026-12-16T19:07:01.000Z" << three << 0 << QList<double>{};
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
    Run run(QStringLiteral("2026-12-16T14:07:01.000Z"));
    run.pipeline.setMode(PcTimeMode::FeedChrony);
    run.pipeline.chrony().setPath(QStringLiteral("/run/chrony.test.sock"));
    run.feed(QStringLiteral("12-16-26 14:07:01"), 2);
    QVERIFY(!run.pipeline.fedLast());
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
    Run run(QStringLiteral("2026-12-16T14:07:01.000Z"));
    run.feed(QStringLiteral("12-16-26 14:07:01"));
    run.feed(QStringLiteral("12-16-26 14:07:02"));
    run.pipeline.stepped();
    run.feed(QStringLiteral("12-16-26 14:07:03"));
    QVERIFY(run.sender.samples.empty());
    const auto &points = run.pipeline.history().points();
    QCOMPARE(points.size(), 2u);
    QCOMPARE(points[0].use, OffsetUse::Stepped);
    QCOMPARE(points[1].use, OffsetUse::Measured);
    QVERIFY(run.pipeline.keeper().setThisRun());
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
    frame(1);
    frame(2); // the first sample: feeding
    frame(3);
    run.sender.outcome = SendOutcome{ENOENT, QStringLiteral("No such file or directory")};
    frame(4); // chrony went away
    frame(5);
    run.sender.outcome = SendOutcome{};
    frame(6); // back
    QCOMPARE(news, (QList<bool>{false, true, false, true, false, true}));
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
    run.feed(QStringLiteral("12-16-26 14:07:01"), 3);
    const Measurement &m = run.feed(QStringLiteral("12-16-26 14:07:02"), 3);
    QCOMPARE(pcMinusClockText(m), text);
    QCOMPARE(pcMinusClockWords(m, zone < 0 ? std::nullopt : std::optional<int>(zone)), words);
}

// Nights and faults on the way from the line to the PC, the same rules whether the PC is stepped
// (an update due on every frame, as with a period of 1 s) or chrony is fed.
void TestPcTimePipeline::oneSetOfRules_data()
{
    QTest::addColumn<QByteArray>("zone");      // the PC's, as a POSIX rule
    QTest::addColumn<QString>("clockAtFirst"); // the true time at the first frame (UTC)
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
    QTest::addColumn<int>("late");     // late frames counted in the last hour

    const QByteArray utc0("UTC0");
    const QByteArray newYork("EST5EDT,M3.2.0,M11.1.0");
    const QByteArray berlin("CET-1CEST,M3.5.0,M10.5.0/3");
    const QString at1406 = QStringLiteral("2026-06-15T14:06:40.000Z");

    // Bit 0x20 of the seconds stuck: seconds 0-27 read 32-59, 28-31 read no time. Every wrong
    // stretch confirms itself frame by frame for 27 s, then the right time comes back.
    QTest::newRow("stuck seconds bit, chrony")
        << utc0 << at1406 << at1406 << QString() << 150 << "stuck 6:0x20"
        << "chrony"
        << "0@1" << 73 << 0
        << "the clock jumped +32.000 s at 14:07:01; waiting until it holds "
           "(0 of 2400 s)"
        << 0;
    // Until the clock's time was fed, the PC's is the one to keep to: a feed that starts on a
    // wrong stretch waits for the right time instead of holding to the wrong one.
    QTest::newRow("stuck seconds bit, chrony, started on a wrong stretch")
        << utc0 << "2026-06-15T14:07:05.000Z"
        << "2026-06-15T14:07:05.000Z" << QString() << 150 << "stuck 6:0x20"
        << "chrony"
        << "0@28" << 56 << 0 << "the clock reads +31.997 s from the PC's clock since 14:07:06" << 0;
    // The price: a PC a few seconds off gets its first sample once the clock's time has held.
    QTest::newRow("PC 3 s behind, chrony")
        << utc0 << at1406 << "2026-06-15T14:06:37.000Z" << QString() << 2450 << QString()
        << "chrony"
        << "+3@2401" << 49 << 0 << "the clock reads +2.997 s from the PC's clock since 14:06:38"
        << 0;
    // Asked once; "Leave it" lets every later jump of the same size wait without a question.
    QTest::newRow("stuck seconds bit, step")
        << utc0 << at1406 << at1406 << QString() << 150 << "stuck 6:0x20"
        << "step"
        << "0@1" << 73 << 1 << "The clock's time jumped +32.000 s at 14:07:01" << 0;
    // Bit 0x01 of the minutes: every even minute reads as the odd one after it.
    QTest::newRow("stuck minutes bit 0x01, chrony")
        << utc0 << "2026-06-15T14:05:50.000Z"
        << "2026-06-15T14:05:50.000Z" << QString() << 200 << "stuck 11:0x01"
        << "chrony"
        << "0@1" << 77 << 0 << "the clock jumped +60.000 s at 14:06:01" << 0;
    // Bit 0x20 of the minutes: 28 minutes of a time 32 minutes ahead, the longest a stuck bit of
    // the minutes keeps to one wrong time, then four minutes of no time at all. Followed, the
    // wrong time would bring a second question, of a step too large.
    QTest::newRow("stuck minutes bit 0x20, two hours, step")
        << utc0 << "2026-06-15T14:40:00.000Z"
        << "2026-06-15T14:40:00.000Z" << QString() << 7200 << "stuck 11:0x20"
        << "step"
        << "0@1" << 3357 << 1 << "the clock jumped +1920.000 s at 15:00:01" << 0;
    // A change of the clock that lasts is followed once it has held 2400 s, frame after frame.
    QTest::newRow("a real lasting jump, chrony")
        << utc0 << at1406 << at1406 << QString() << 2600 << "jump 60:+32"
        << "chrony"
        << "0@1 +32@2461" << 198 << 0 << "the clock jumped +32.000 s at 14:07:41" << 0;
    QTest::newRow("a real lasting jump, step, left to wait")
        << utc0 << at1406 << at1406 << QString() << 2600 << "jump 60:+32"
        << "step"
        << "0@1 +32@2461" << 198 << 1 << "the clock jumped +32.000 s at 14:07:41" << 0;
    QTest::newRow("a real lasting jump, step, set at once")
        << utc0 << at1406 << at1406 << QString() << 120 << "jump 60:+32"
        << "step, yes"
        << "0@1 +32@61" << 118 << 1 << "The clock's time jumped +32.000 s at 14:07:41" << 0;
    // Nepal keeps +05:45; the clock holds whole and half hours only.
    QTest::newRow("PC on +05:45, clock on +05:30, chrony")
        << QByteArray("<+0545>-5:45") << at1406 << at1406 << "+05:30" << 20 << QString() << "chrony"
        << QString() << 0 << 0
        << "the PC is 15 min 00 s ahead of the clock: their time zones differ (the clock is set "
           "to UTC+05:30, the PC keeps UTC+05:45)"
        << 0;
    QTest::newRow("PC on +05:45, clock on +05:30, step")
        << QByteArray("<+0545>-5:45") << at1406 << at1406 << "+05:30" << 20 << QString() << "step"
        << QString() << 0 << 1
        << "within a minute of a whole number of quarter hours: the time zones of the clock and "
           "the PC most likely differ (the clock is set to UTC+05:30, the PC keeps UTC+05:45)"
        << 0;
    // The night the clocks go back, both passes of 01:00-01:59 in New York and 02:00-02:59 in
    // Berlin; only the frame at the change, which reads an hour back, is not confirmed.
    QTest::newRow("autumn night, New York, chrony")
        << newYork << "2026-11-01T05:58:00.000Z"
        << "2026-11-01T05:58:00.000Z" << QString() << 300 << QString() << "chrony"
        << "0@1" << 298 << 0 << QString() << 0;
    QTest::newRow("autumn night, New York, 01:50 the second time, step")
        << newYork << "2026-11-01T06:50:00.000Z"
        << "2026-11-01T06:50:00.000Z" << QString() << 20 << QString() << "step"
        << "0@1" << 19 << 0 << QString() << 0;
    QTest::newRow("autumn night, Berlin, step")
        << berlin << "2026-10-25T00:58:00.000Z"
        << "2026-10-25T00:58:00.000Z" << QString() << 300 << QString() << "step"
        << "0@1" << 298 << 0 << QString() << 0;
    // The night the clocks go forward: followed across the change; a clock that keeps no summer
    // time names an hour that does not exist on the PC.
    QTest::newRow("spring night, Berlin, chrony")
        << berlin << "2026-03-29T00:58:00.000Z"
        << "2026-03-29T00:58:00.000Z" << QString() << 300 << QString() << "chrony"
        << "0@1" << 298 << 0 << QString() << 0;
    QTest::newRow("spring night, New York, clock on standard time, chrony")
        << newYork << "2026-03-08T06:58:00.000Z"
        << "2026-03-08T06:58:00.000Z"
        << "-05:00" << 180 << QString() << "chrony"
        << "0@1" << 119 << 0 << "02:00:00 does not exist on 03-08-2026 in the PC's time zone" << 0;
    QTest::newRow("spring night, New York, clock on standard time, step")
        << newYork << "2026-03-08T06:58:00.000Z"
        << "2026-03-08T06:58:00.000Z"
        << "-05:00" << 180 << QString() << "step"
        << "0@1" << 119 << 0 << "02:00:00 does not exist on 03-08-2026 in the PC's time zone" << 0;
    // 60 ms late is held up; 15 ms is within the usual spread.
    QTest::newRow("a late frame, chrony")
        << utc0 << at1406 << at1406 << QString() << 120 << "late 70:60, late 90:15"
        << "chrony"
        << "0@1" << 118 << 0 << QString() << 1;
    QTest::newRow("a late frame, step")
        << utc0 << at1406 << at1406 << QString() << 120 << "late 70:60, late 90:15"
        << "step"
        << "0@1" << 118 << 0 << QString() << 1;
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
    QFETCH(int, late);
    qputenv("TZ", zone);

    const Faults f(faults);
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
    const qint64 clockMs =
        QDateTime::fromString(clockAtFirst, Qt::ISODateWithMs).toMSecsSinceEpoch();
    for (int i = 0; i < frames; ++i) {
        const qint64 ms =
            clockMs + i * 1000LL + (f.jumpAt >= 0 && i >= f.jumpAt ? f.jumpBy * 1000LL : 0);
        const QDateTime shown =
            clockZone.isEmpty()
                ? QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime)
                : QDateTime::fromMSecsSinceEpoch(ms, Qt::OffsetFromUTC, zoneSeconds(clockZone));
        const QByteArray bytes = hv::wire::timePayload(
            shown.time().second(), shown.date().day(), shown.date().month(),
            shown.date().year() - 2000, shown.time().hour(), shown.time().minute(), 8);
        TimePayload p{};
        std::copy(bytes.begin(), bytes.end(), p.begin());
        if (f.stuckByte > 0)
            p[std::size_t(f.stuckByte - 1)] |= std::uint8_t(f.stuckMask);

        const steady_clock::time_point at = T0 + seconds(i) + milliseconds(3 + f.lateMs.value(i));
        *now = at;
        const bool confirmed = pipeline.arrived(p, at);
        // Stamped on both clocks as the line's reader does.
        pipeline.take(clockReport(p), confirmed, {at, readings.system()});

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
                if (!yes && d.hold == Hold::Jumped)
                    pipeline.keeper().letJumpWait(d.step);
                else if (!yes)
                    pipeline.keeper().leaveAlone(d.step);
            }
            if (d.action == UpdateAction::Step || (d.action == UpdateAction::Ask && yes)) {
                *stepped += d.step;
                pipeline.stepped();
                by = d.step;
            }
        }
        if (by) {
            ++made;
            const QString value = wholeSeconds(*by);
            if (!values.contains(value)) {
                values << value;
                movedAt << QStringLiteral("%1@%2").arg(value).arg(i);
            }
        }
    }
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
    QCOMPARE(int(pipeline.history().lateInLastHour(*now)), late);
}

QTEST_GUILESS_MAIN(TestPcTimePipeline)
#include "test_pctimepipeline.moc"
