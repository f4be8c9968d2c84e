// SPDX-License-Identifier: MIT
#include "e2efixture.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

#include <ctime>

using namespace hv;
using hv::test::PanelAndClock;

// The panel against a clock that misbehaves: a noisy line, values the panel has no words for,
// and a clock that goes away and comes back.
class EndToEndFaultsTest : public QObject
{
    Q_OBJECT
private slots:
    void framesSurviveANoisyLine_data();
    void framesSurviveANoisyLine();
    void damagedReportsAreNeverConfirmed();
    void unfitDumpWarnsAndShowsTheRest_data();
    void unfitDumpWarnsAndShowsTheRest();
    void vanishedClockWarnsOnceAndReconnects();
};

namespace {

const QString NinePointFive = QStringLiteral("+9.5    (C. Australia)");

qint64 processCpuMs()
{
    return qint64(std::clock()) * 1000 / CLOCKS_PER_SEC;
}

} // namespace

void EndToEndFaultsTest::framesSurviveANoisyLine_data()
{
    QTest::addColumn<double>("garbageShare");
    QTest::addColumn<bool>("split");
    QTest::addColumn<int>("mergeFrames");

    QTest::newRow("garbage before every frame") << 1.0 << false << 1;
    QTest::newRow("every frame in pieces") << 0.0 << true << 1;
    QTest::newRow("two frames in one write") << 0.0 << false << 2;
    QTest::newRow("three frames a write, in pieces, after garbage") << 1.0 << true << 3;
}

void EndToEndFaultsTest::framesSurviveANoisyLine()
{
    QFETCH(double, garbageShare);
    QFETCH(bool, split);
    QFETCH(int, mergeFrames);

    PanelAndClock f(0);
    QVERIFY2(f.setUpError.isEmpty(), qPrintable(f.setUpError));
    auto &w = f.startPanel();
    QVERIFY(f.takeDump());
    clocksim::ClockSettings &s = f.sim.clock().settings();
    s.zoneCode = 0x39;
    s.relayMinute[1] = 42;
    clocksim::FaultSettings faults;
    faults.garbageShare = garbageShare;
    faults.split = split;
    faults.mergeFrames = mergeFrames;
    f.sim.setFaults(faults);

    // Three time frames, the dump that answers "READ DEVICE", two more time frames, then the
    // dump that confirms it and as many time frames as fill its merged write.
    QStringList sent{w.Timedis->text()};
    const auto timeFrame = [&](int i) {
        f.setHostTime(test::utc(2025, 1, 15, 12, 0, i));
        f.sim.clock().setSatellites(6 + i);
        sent << test::displayText(f.sim.clock().clockLocal(f.hostMs));
        f.sim.emitTimeFrameNow();
    };
    for (int i = 0; i < 3; ++i)
        timeFrame(i);
    QTest::mouseClick(w.ReRead, Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return f.sim.stats().dumpsSent == 3; },
                            5000)); // after start-up's two
    for (int i = 3; i < 5; ++i)
        timeFrame(i);
    QVERIFY(QTest::qWaitFor(
        [&] {
            w.tick();
            return f.sim.stats().dumpsSent == 4;
        },
        5000));
    for (int i = 5; i < 5 + mergeFrames - 1; ++i)
        timeFrame(i);

    // Tick as the timer would until the last frame shows; nothing but sent frames may show.
    QSet<QString> shown;
    QVERIFY(QTest::qWaitFor(
        [&] {
            w.tick();
            shown.insert(w.Timedis->text());
            return w.Timedis->text() == sent.last() && w.TimeZone->currentText() == NinePointFive;
        },
        5000));
    for (const QString &text : shown)
        QVERIFY2(sent.contains(text), qPrintable(text));
    QCOMPARE(w.SatNum->text(), QString::number(6 + 4 + mergeFrames - 1)); // the last frame's
    QCOMPARE(w.RlyMin[1]->currentText(), QStringLiteral("42"));
    QCOMPARE(f.warnings.texts, QStringList());
}

// Settings reports over a line that changes a byte now and then: a round either ends confirmed,
// showing exactly what the clock holds, or says that it could not confirm them.
void EndToEndFaultsTest::damagedReportsAreNeverConfirmed()
{
    PanelAndClock f(0);
    QVERIFY2(f.setUpError.isEmpty(), qPrintable(f.setUpError));
    clocksim::ClockSettings &s = f.sim.clock().settings();
    s.zoneCode = 0x06;
    s.relayMinute[2] = 42;
    s.secondCode = 13;
    auto &w = f.startPanel();
    QVERIFY(f.takeDump());
    const QStringList held = test::settingsPicture(w, 0);
    QVERIFY(held.contains(QStringLiteral("TimeZone=-6        (Central)")));

    clocksim::FaultSettings faults;
    faults.corruptShare = 0.02; // about one report in three has a damaged byte
    f.sim.setFaults(faults);
    int confirmed = 0;
    int damaged = 0;
    QObject::connect(&f.sim, &clocksim::ClockSimulator::logLine, [&](const QString &line) {
        damaged += line.startsWith(QStringLiteral("fault:"));
    });
    for (int round = 0; round < 8; ++round) {
        QTest::mouseClick(w.ReRead, Qt::LeftButton);
        // Tick as the timer would until the round ends; a report whose frame was damaged past
        // finding ends it when the wait for it runs out.
        QVERIFY(QTest::qWaitFor(
            [&] {
                w.tick();
                return !w.reportTimer()->isActive() && w.rx().DumpFlag == 0;
            },
            15000));
        const QString said = w.StatusLine->text();
        if (said.endsWith(QStringLiteral("all 20 confirmed"))) {
            ++confirmed;
        } else {
            // Some settings without agreement, or a report lost whole: nothing was read.
            QVERIFY2(said.contains(QStringLiteral(" not: ")) ||
                         said.contains(QStringLiteral("could not be confirmed")) ||
                         said.contains(QStringLiteral("The clock did not answer")),
                     qPrintable(said));
        }
        // Whatever the round agreed on is what the clock holds; what it did not keeps what
        // the control held: a damaged value never shows.
        QCOMPARE(test::settingsPicture(w, 0), held);
    }
    QVERIFY(confirmed > 0);
    QVERIFY2(damaged > 0, "the line damaged nothing: the test proves nothing");
}

void EndToEndFaultsTest::unfitDumpWarnsAndShowsTheRest_data()
{
    QTest::addColumn<bool>("firstDump");
    QTest::addColumn<QString>("smpteMode"); // kept from before
    QTest::addColumn<QString>("milliOffset");

    QTest::newRow("after a good dump")
        << false << QStringLiteral("SMPTE DF") << QStringLiteral("0");
    QTest::newRow("as the first dump") << true << QString() << QString();
}

void EndToEndFaultsTest::unfitDumpWarnsAndShowsTheRest()
{
    QFETCH(bool, firstDump);
    QFETCH(QString, smpteMode);
    QFETCH(QString, milliOffset);

    PanelAndClock f(0);
    QVERIFY2(f.setUpError.isEmpty(), qPrintable(f.setUpError));
    clocksim::ClockSettings &s = f.sim.clock().settings();
    if (firstDump)
        f.sim.faults().unfitDumps = true;
    auto &w = f.startPanel();
    QVERIFY(f.takeDump());
    // Fields the unfit values leave alone, moved so that they show whether the dump got in.
    s.relayMinute[3] = 17;
    s.resyncHours = 6;
    f.sim.faults().unfitDumps = true;
    QVERIFY(f.settle()); // when firstDump, start-up already had one unfit dump

    const QStringList fit = test::withEntries(
        test::factoryPicture(0), {QStringLiteral("RlyMin_3=17"), QStringLiteral("SRT=060000")});
    QCOMPARE(test::settingsPicture(w, 0),
             test::withEntries(fit, {QStringLiteral("TimeZone=code 63 (not in the list)"),
                                     QStringLiteral("SMPTEMode=") + smpteMode,
                                     QStringLiteral("MilliOffset=") + milliOffset}));
    // One box, for the SMPTE mode only (the zone and offset have their own rules): when
    // start-up's dump was already unfit the same way, the second is not news.
    QCOMPARE(f.warnings.texts.size(), 1);
    for (const QString &text : f.warnings.texts)
        QVERIFY2(text.contains(QLatin1String("SMPTE Mode")), qPrintable(text));

    // Nothing else broke: time frames still show, and a fit dump puts everything right.
    QVERIFY(f.takeTimeFrame());
    QCOMPARE(w.Timedis->text(), test::displayText(f.sim.clock().clockLocal(f.hostMs)));
    const qsizetype warned = f.warnings.texts.size();
    f.sim.faults().unfitDumps = false;
    QVERIFY(f.settle());
    QCOMPARE(test::settingsPicture(w, 0), fit);
    QCOMPARE(f.warnings.texts.size(), warned);
}

void EndToEndFaultsTest::vanishedClockWarnsOnceAndReconnects()
{
    PanelAndClock f(0);
    QVERIFY2(f.setUpError.isEmpty(), qPrintable(f.setUpError));
    auto &w = f.startPanel();
    QVERIFY(f.takeDump());
    QVERIFY(f.takeTimeFrame());
    QSignalSpy back(&f.sim, &clocksim::ClockSimulator::lineBack);

    f.sim.disappearFor(500);
    QVERIFY(QTest::qWaitFor([&] { return !f.link->isOpen(); }, 5000));
    QVERIFY2(w.StatusLine->text().contains(QStringLiteral("; trying again every 2 s")),
             qPrintable(w.StatusLine->text()));
    QCOMPARE(w.Timedis->text(), QStringLiteral("PORT LOST"));

    // While the clock is away the panel sits idle: a read notifier left firing on the dead
    // line would burn a whole core. The spy waits in a real event loop, where a spin shows as
    // CPU time (qWaitFor naps between its rounds and would hide it).
    const qint64 cpuBefore = processCpuMs();
    QElapsedTimer wall;
    wall.start();
    QVERIFY(back.count() == 1 || back.wait(5000));
    const qint64 cpuMs = processCpuMs() - cpuBefore;
    QVERIFY2(cpuMs < wall.elapsed() / 2 + 20,
             qPrintable(QStringLiteral("%1 ms of CPU in %2 ms").arg(cpuMs).arg(wall.elapsed())));

    // The clock is back behind com1 on a new line; nobody touches the panel, which reopens it
    // within its next try and runs the clock's time again.
    QVERIFY(QTest::qWaitFor([&] { return f.link->isOpen(); }, 5000));
    QCOMPARE(w.eventLog().entries().back().text, QStringLiteral("Com1 back: reopened"));
    f.setHostTime(test::utc(2025, 6, 1, 8, 30, 0));
    QVERIFY(f.takeTimeFrame());
    QCOMPARE(w.Timedis->text(), QStringLiteral("06-01-2025     04:30:00"));
    QVERIFY(f.settle());
    QCOMPARE(w.caption(), QStringLiteral("VR-730 Horavane"));
    QVERIFY2(f.warnings.texts.isEmpty(), qPrintable(f.warnings.texts.join('\n')));
}

QTEST_MAIN(EndToEndFaultsTest)
#include "test_e2e_faults.moc"
