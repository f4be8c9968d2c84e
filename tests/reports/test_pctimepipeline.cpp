// SPDX-License-Identifier: MIT
#include "reports/pctimepipeline.h"

#include "recordingchronysender.h"
#include "wire.h"

#include <QDateTime>
#include <QTest>

#include <algorithm>
#include <memory>

using namespace hv::reports;
using hv::link::TimePayload;
using std::chrono::milliseconds;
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
    void readoutText_data();
    void readoutText();
};

void TestPcTimePipeline::offsets_data()
{
    QTest::addColumn<QString>("pcAtFirst");
    QTest::addColumn<QStringList>("frames"); // one a second, each 3 ms after its second
    QTest::addColumn<int>("lineDelayUs");
    QTest::addColumn<QList<double>>("offsetsMs"); // one per frame measured, in order

    const QString pc = QStringLiteral("2026-12-16T14:07:01.000Z");
    const QStringList three{"12-16-26 14:07:01", "12-16-26 14:07:02", "12-16-26 14:07:03"};
    // The first frame has nothing to vouch for it; the last byte comes 3 ms after the second.
    QTest::newRow("PC right, line 3 ms") << pc << three << 0 << QList<double>{-3.0, -3.0};
    QTest::newRow("line delay counted in") << pc << three << 3000 << QList<double>{0.0, 0.0};
    QTest::newRow("PC 12 ms ahead")
        << "2026-12-16T14:07:01.012Z" << three << 0 << QList<double>{-15.0, -15.0};
    QTest::newRow("across midnight")
        << "2026-12-16T23:59:59.000Z"
        << QStringList{"12-16-26 23:59:59", "12-17-26 00:00:00", "12-17-26 00:00:01"} << 0
        << QList<double>{-3.0, -3.0};
    QTest::newRow("a damaged frame measures nothing, nor the one after it")
        << pc
        << QStringList{"12-16-26 14:07:01", "12-16-26 14:07:02", "12-16-26 14:37:03",
                       "12-16-26 14:07:04", "12-16-26 14:07:05"}
        << 0 << QList<double>{-3.0, -3.0};
    // Five hours is a zone, not an offset: never plotted, never fed.
    QTest::newRow("a zone apart") << "2026-12-16T19:07:01.000Z" << three << 0 << QList<double>{};
}

void TestPcTimePipeline::offsets()
{
    QFETCH(QString, pcAtFirst);
    QFETCH(QStringList, frames);
    QFETCH(int, lineDelayUs);
    QFETCH(QList<double>, offsetsMs);

    Run run(pcAtFirst);
    run.pipeline.setMode(PcTimeMode::FeedChrony);
    run.pipeline.keeper().setLineDelay(std::chrono::microseconds(lineDelayUs));
    for (const QString &frame : frames)
        run.feed(frame, 3);

    QList<double> plotted, fed;
    for (const OffsetPoint &p : run.pipeline.history().points())
        plotted << p.offsetMs;
    for (const auto &s : run.sender.samples)
        fed << s.offsetSeconds * 1000;
    QCOMPARE(plotted, offsetsMs);
    QCOMPARE(fed.size(), offsetsMs.size());
    for (int i = 0; i < fed.size(); ++i)
        QVERIFY2(qAbs(fed[i] - offsetsMs[i]) < 1e-9, qPrintable(QString::number(fed[i])));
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

QTEST_GUILESS_MAIN(TestPcTimePipeline)
#include "test_pctimepipeline.moc"
