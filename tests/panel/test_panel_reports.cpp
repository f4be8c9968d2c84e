// SPDX-License-Identifier: MIT
#include "panelfixture.h"

#include "common/buildinfo.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace hv;
using hv::test::bytes;
using hv::test::dumpFrame;
using hv::test::PanelFixture;
using hv::test::timeFrame;

namespace {

// Feeds bytes one notification at a time, as a slow line would deliver them.
void feedByteByByte(test::FakeSerialLink &link, const QByteArray &data)
{
    for (char c : data)
        link.inject(QByteArray(1, c));
}

// A product-0 dump: DST on and zone 5, KR1 24 hour, SMPTE date FORMAT E, SMPTE mode EBU, resync
// on, window "6 FRAMES", resync 07:30:05 (hour byte with junk in bits 5-7), millisecond code 50
// with bit 7 set, relays 1-4, second code 10.
QByteArray productZeroDump()
{
    return bytes(
        {0x45, 0x28, 0x3A, 5, 30, 0xE7, 0xB2, 30, 0xFE, 0, 1, 59, 59, 0x3C, 0x7F, 0x28, 0});
}

// The frame a clock sends at `t`.
QByteArray frameOf(const QDateTime &t)
{
    return timeFrame(t.time().second(), t.date().day(), t.date().month(), t.date().year() - 2000,
                     t.time().hour(), t.time().minute(), 8);
}

// `count` times a second apart from `first`.
QList<QDateTime> everySecond(const QDateTime &first, int count)
{
    QList<QDateTime> all;
    for (int i = 0; i < count; ++i)
        all << first.addSecs(i);
    return all;
}

} // namespace

// What time frames and settings dumps do to the panel and the PC's clock.
class PanelReportsTest : public QObject
{
    Q_OBJECT
private slots:
    void timeFrameShowsTimeAndSatellites();
    void satelliteCountShowsEveryFrameTheTickTheNewest();
    void pcClockSetOnFrames_data();
    void pcClockSetOnFrames();
    void oneStepForDateAndTime_data();
    void oneStepForDateAndTime();
    void wakesOnlyBeforeFramesThePcClockIsSetFrom_data();
    void wakesOnlyBeforeFramesThePcClockIsSetFrom();
    void oneBoxPerTrouble_data();
    void oneBoxPerTrouble();
    void troubleAfterASuccessIsNewsAgain();
    void largeStepAsksAndLeaveItHolds();
    void notUpdatedSinceAfterThreePeriods();
    void stepIsFixedAtTheLastByte();
    void unconfirmedDueFrameWaitsForTheNextConfirmed();
    void dateBeforeTheBuildGivesOneBoxAndNoStep();
    void damagedFramesAreNotShown_data();
    void damagedFramesAreNotShown();
    void damagedFramesAreCountedForAMinute();
    void leapSecondShownNeverSteppedOn();
    void displaysSayNoSignalWhenTheClockGoesQuiet();
    void displaysSayWhenThePortIsLost();
    void statusLineSaysSilenceAndReturnOnce_data();
    void statusLineSaysSilenceAndReturnOnce();
    void bothFlagsTimeFirstThenDump();
    void productZeroDumpFillsEveryControl();
    void productOneTurnsThePanelOver();
    void unknownProductLeavesModelControls();
    void settingsConfirmedByASecondReport_data();
    void settingsConfirmedByASecondReport();
    void zoneSearch_data();
    void zoneSearch();
    void offsetGuardsLeaveListsAlone();
    void smpteModeWithoutEntryGivesOneBox();
    void noSecondTickWhileABoxIsOpen();
    void onlyACompletedFrameArmsTheTick_data();
    void onlyACompletedFrameArmsTheTick();
    void framesThatCameDuringABoxAreTakenAfterIt();
    void frameThatCameDuringAStartUpBoxIsTaken();
    void realBoxesLeaveTheDisplayRunning_data();
    void realBoxesLeaveTheDisplayRunning();
};

void PanelReportsTest::timeFrameShowsTimeAndSatellites()
{
    PanelFixture f;
    auto &w = f.start();
    feedByteByByte(f.link, bytes({0x12, 0xFE, 0xFF}) + timeFrame(5, 9, 3, 25, 14, 7, 12));
    QCOMPARE(w.SatNum->text(), QStringLiteral("12")); // shown as the frame arrives
    QCOMPARE(w.Timedis->text(), QString());           // the rest waits for the tick
    w.tick();
    QCOMPARE(w.Timedis->text(), QStringLiteral("03-09-2025     14:07:05"));
    QCOMPARE(w.TimeString, QStringLiteral("14:07:05"));
    QCOMPARE(w.DateString, QStringLiteral("03-09-2025"));
    QCOMPARE(w.rx().TimeFlag, 0);
    w.tick(); // nothing waiting: nothing changes
    QCOMPARE(w.Secctr, 1);
}

void PanelReportsTest::satelliteCountShowsEveryFrameTheTickTheNewest()
{
    PanelFixture f;
    auto &w = f.start();
    f.link.inject(timeFrame(1, 1, 1, 25, 10, 0, 7));
    QCOMPARE(w.SatNum->text(), QStringLiteral("7"));
    f.link.inject(timeFrame(2, 1, 1, 25, 10, 0, 9));
    QCOMPARE(w.SatNum->text(), QStringLiteral("9"));
    w.tick();
    QCOMPARE(w.TimeString, QStringLiteral("10:00:02"));
    QCOMPARE(w.Secctr, 1); // two frames, one tick: counted once
}

void PanelReportsTest::pcClockSetOnFrames_data()
{
    QTest::addColumn<QString>("period");
    QTest::addColumn<QList<int>>("uncheckedOn"); // frames before which the box is cleared
    QTest::addColumn<QList<int>>("checkedOn");   // frames before which it is checked again
    QTest::addColumn<QList<int>>("setOn");
    // Due first on the second frame; made on the fourth, the first whose place within the
    // second is known (the earliest arrivals: four frames within 20 ms).
    QTest::newRow("every 10") << "10" << QList<int>{} << QList<int>{} << QList<int>{4, 12, 22};
    QList<int> everyFrame;
    for (int frame = 4; frame <= 25; ++frame)
        everyFrame << frame;
    QTest::newRow("every frame") << "1" << QList<int>{} << QList<int>{} << everyFrame;
    // Cleared at a reload: that chance is lost even when checked again before the next frame.
    QTest::newRow("cleared at reload")
        << "10" << QList<int>{12} << QList<int>{13} << QList<int>{4, 22};
}

void PanelReportsTest::pcClockSetOnFrames()
{
    QFETCH(QString, period);
    QFETCH(QList<int>, uncheckedOn);
    QFETCH(QList<int>, checkedOn);
    QFETCH(QList<int>, setOn);
    PanelFixture f;
    f.store("Enabled", "1");
    f.store("UpdatePeriod", period);
    auto &w = f.start();
    QList<int> seen;
    for (int frame = 1; frame <= 25; ++frame) {
        if (uncheckedOn.contains(frame))
            w.UpdateEnable->setChecked(false);
        if (checkedOn.contains(frame))
            w.UpdateEnable->setChecked(true);
        const auto before = f.pcClock.setTo.size();
        f.link.inject(timeFrame(frame % 60, 9, 3, 25, 14, 7, 8));
        w.tick();
        if (f.pcClock.setTo.size() > before)
            seen << frame;
    }
    QCOMPARE(seen, setOn);
    QCOMPARE(f.pcClock.setTo.value(0), QStringLiteral("03-09-2025 14:07:04"));
    QCOMPARE(f.warnings.texts, QStringList());
    QVERIFY2(w.StatusLine->text().endsWith(QStringLiteral("PC clock set, stepped +0.000 s")),
             qPrintable(w.StatusLine->text()));
}

void PanelReportsTest::oneStepForDateAndTime_data()
{
    QTest::addColumn<QDateTime>("pcAtFirst");
    // One a second; an update is due on each, made from the fourth (where within the second the
    // frames come is known from it).
    QTest::addColumn<QList<QDateTime>>("frames");
    QTest::addColumn<QStringList>("setTo");
    QTest::addColumn<QList<qlonglong>>("stepsUs");

    const QDate d9(2025, 3, 9), d10(2025, 3, 10);
    // The 00:00:00 frame is skipped whole; the next second sets date and time in one step.
    QTest::newRow("midnight, PC 50 ms behind")
        << QDateTime(d9, QTime(23, 59, 56, 950)) << everySecond(QDateTime(d9, QTime(23, 59, 57)), 5)
        << QStringList{"03-10-2025 00:00:01"} << QList<qlonglong>{50000};
    // 1.3 s off the PC's clock: the frames prove their time first, at 00:00:00.
    QTest::newRow("midnight, PC 1.3 s ahead")
        << QDateTime(d9, QTime(23, 59, 1, 300)) << everySecond(QDateTime(d9, QTime(23, 59)), 62)
        << QStringList{"03-10-2025 00:00:01"} << QList<qlonglong>{-1300000};
    QTest::newRow("PC 12 ms behind")
        << QDateTime(d9, QTime(14, 7, 0, 988)) << everySecond(QDateTime(d9, QTime(14, 7, 1)), 4)
        << QStringList{"03-09-2025 14:07:04"} << QList<qlonglong>{12000};
}

void PanelReportsTest::oneStepForDateAndTime()
{
    QFETCH(QDateTime, pcAtFirst);
    QFETCH(QList<QDateTime>, frames);
    QFETCH(QStringList, setTo);
    QFETCH(QList<qlonglong>, stepsUs);
    PanelFixture f;
    f.pcAtFirst = pcAtFirst;
    f.store("Enabled", "1");
    f.store("UpdatePeriod", "1");
    auto &w = f.start();
    for (const QDateTime &t : frames) {
        f.link.inject(frameOf(t));
        w.tick();
    }
    QCOMPARE(f.pcClock.setTo, setTo);
    QList<qlonglong> steps;
    for (const auto step : f.pcClock.steps)
        steps << step.count();
    QCOMPARE(steps, stepsUs);
}

void PanelReportsTest::wakesOnlyBeforeFramesThePcClockIsSetFrom_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QList<int>>("seconds");    // of the frames, one a second
    QTest::addColumn<QList<int>>("wakeBefore"); // frames the panel wakes ahead of
    QTest::addColumn<QList<int>>("setOn");
    const QList<int> steady{1, 2, 3, 4, 5, 6, 7};
    // Period 3: the first update due on the second frame, then every third. The first waits
    // for the fourth, the first whose place in the second is known, and the panel wakes for
    // the frames it waits on.
    QTest::newRow("on") << true << steady << QList<int>{2, 3, 4, 5, 8} << QList<int>{4, 5};
    QTest::newRow("off") << false << steady << QList<int>{} << QList<int>{};
    // Frame 4 breaks the sequence: the waiting update takes frame 6, the next confirmed.
    QTest::newRow("update waiting for a confirmed frame")
        << true << QList<int>{1, 2, 3, 30, 5, 6, 7, 8} << QList<int>{2, 3, 4, 5, 6, 8}
        << QList<int>{6, 8};
}

void PanelReportsTest::wakesOnlyBeforeFramesThePcClockIsSetFrom()
{
    QFETCH(bool, enabled);
    QFETCH(QList<int>, seconds);
    QFETCH(QList<int>, wakeBefore);
    QFETCH(QList<int>, setOn);
    PanelFixture f;
    f.store("Enabled", enabled ? "1" : "0");
    f.store("UpdatePeriod", "3");
    auto &w = f.start();
    QTimer *warmUp = w.warmUpTimer();
    QVERIFY(warmUp->isSingleShot());
    QCOMPARE(warmUp->timerType(), Qt::PreciseTimer);
    // Started 10 ms after a frame by the tick, it ends WarmUpLeadMs before the next.
    QCOMPARE(w.Timer1->interval() + warmUp->interval() + panel::Hv7Panel::WarmUpLeadMs, 1000);

    QList<int> woken;
    QList<int> set;
    for (int frame = 1; frame <= seconds.size(); ++frame) {
        const auto before = f.pcClock.setTo.size();
        f.link.inject(timeFrame(seconds[frame - 1], 9, 3, 25, 14, 7, 8));
        w.tick();
        if (f.pcClock.setTo.size() > before)
            set << frame;
        if (warmUp->isActive())
            woken << frame + 1;
    }
    QCOMPARE(woken, wakeBefore);
    QCOMPARE(set, setOn);
    w.close();
    QVERIFY(!warmUp->isActive());
}

void PanelReportsTest::oneBoxPerTrouble_data()
{
    QTest::addColumn<QByteArray>("zone"); // the PC's zone, as a POSIX rule
    QTest::addColumn<QDate>("builtOn");
    QTest::addColumn<QDateTime>("pcAtFirst");  // what the PC reads at the first frame
    QTest::addColumn<QDateTime>("firstFrame"); // then one a second, for 70 seconds
    QTest::addColumn<QString>("pcFailure");    // what the PC's clock says to every step
    QTest::addColumn<QString>("box");          // the one box, in part
    QTest::addColumn<int>("questions");

    const QDateTime now(QDate(2025, 3, 9), QTime(14, 7, 1));
    const QDate longAgo(2000, 1, 2);
    QTest::newRow("dated before the build")
        << QByteArray("UTC0") << QDate(2025, 1, 1) << now
        << QDateTime(QDate(2005, 10, 30), QTime(14, 7, 1)) << QString()
        << "The clock reports 10-30-2005, earlier than this program" << 0;
    QTest::newRow("automatic time synchronisation on")
        << QByteArray("UTC0") << longAgo << now << now
        << "Setting the PC's clock failed: Automatic time synchronization is enabled"
        << "Automatic time synchronization is enabled" << 0;
    QTest::newRow("no right to set the clock")
        << QByteArray("UTC0") << longAgo << now << now
        << "Setting the PC's clock failed: Operation not permitted"
        << "Operation not permitted" << 0;
    // The PC's zone springs forward while the clock keeps standard time: 02:xx does not exist.
    QTest::newRow("PC's zone sprang forward")
        << QByteArray("CET-1CEST,M3.5.0,M10.5.0/3") << longAgo
        << QDateTime(QDate(2025, 3, 30), QTime(3, 0, 1))
        << QDateTime(QDate(2025, 3, 30), QTime(2, 0, 1)) << QString()
        << "does not exist on 03-30-2025 in the PC's time zone" << 0;
    // A large step is asked about once its time is proven (a minute of frames); the question
    // stands while the difference does.
    QTest::newRow("a large step, not answered")
        << QByteArray("UTC0") << longAgo << now << QDateTime(QDate(2025, 3, 9), QTime(9, 7, 1))
        << QString() << QString() << 1;
}

void PanelReportsTest::oneBoxPerTrouble()
{
    QFETCH(QByteArray, zone);
    QFETCH(QDate, builtOn);
    QFETCH(QDateTime, pcAtFirst);
    QFETCH(QDateTime, firstFrame);
    QFETCH(QString, pcFailure);
    QFETCH(QString, box);
    QFETCH(int, questions);
    const QByteArray savedZone = qgetenv("TZ");
    qputenv("TZ", zone);
    PanelFixture f;
    f.pcAtFirst = QDateTime(pcAtFirst.date(), pcAtFirst.time()); // in the zone just set
    f.builtOn = builtOn;
    f.store("Enabled", "1");
    f.store("UpdatePeriod", "1");
    f.pcClock.failure = pcFailure;
    auto &w = f.start();
    // Field by field: no local-time arithmetic, which would leap over the PC zone's gap.
    const QDate day = firstFrame.date();
    for (int s = 0; s < 70; ++s) {
        const QTime t = firstFrame.time().addSecs(s);
        f.link.inject(timeFrame(t.second(), day.day(), day.month(), day.year() - 2000, t.hour(),
                                t.minute(), 8));
        w.tick();
    }
    qputenv("TZ", savedZone);

    QCOMPARE(test::askedInLog(w).size(), questions);
    QCOMPARE(w.questionBar()->asking(), questions > 0);
    QCOMPARE(f.warnings.texts.size(), box.isEmpty() ? 0 : 1);
    if (!box.isEmpty())
        QVERIFY2(f.warnings.texts.value(0).contains(box), qPrintable(f.warnings.texts.value(0)));
    QVERIFY(f.pcClock.steps.empty());
}

void PanelReportsTest::troubleAfterASuccessIsNewsAgain()
{
    PanelFixture f;
    f.store("Enabled", "1");
    f.store("UpdatePeriod", "1");
    auto &w = f.start();
    const QString refused = QStringLiteral("Setting the PC's clock failed: Access denied");
    const auto frame = [&](int sec) {
        f.link.inject(timeFrame(sec, 9, 3, 25, 14, 7, 8));
        w.tick();
    };
    f.pcClock.failure = refused;
    for (int sec = 1; sec <= 4; ++sec)
        frame(sec);
    QCOMPARE(f.warnings.texts, QStringList{refused});
    f.pcClock.failure.clear();
    frame(5); // an update goes through
    QCOMPARE(f.pcClock.steps.size(), 1u);
    f.pcClock.failure = refused;
    for (int sec = 6; sec <= 9; ++sec)
        frame(sec);
    QCOMPARE(f.warnings.texts, (QStringList{refused, refused}));
    // Each refusal is still written in the window.
    QVERIFY2(w.StatusLine->text().endsWith(refused), qPrintable(w.StatusLine->text()));
}

void PanelReportsTest::largeStepAsksAndLeaveItHolds()
{
    PanelFixture f;
    f.store("Enabled", "1");
    f.store("UpdatePeriod", "1");
    auto &w = f.start();
    // Delivered a second apart from 14:07:01 on the PC's clock; the clock reads 09:07:<from>.
    const auto frames = [&](int from, int to) {
        for (int n = from; n <= to; ++n) {
            f.link.inject(frameOf(QDateTime(QDate(2025, 3, 9), QTime(9, 7)).addSecs(n)));
            w.tick();
        }
    };
    // The clock reads five hours behind the PC: a zone setting, most likely, asked about once
    // the clock's frames have proven their time (09:08:00).
    frames(1, 59);
    QCOMPARE(test::askedInLog(w).size(), 0);
    frames(60, 62);
    QCOMPARE(test::askedInLog(w).size(), 1);
    const QString question = w.questionBar()->text();
    QVERIFY2(question.contains(QStringLiteral(
                 "the PC is 5 h 00 min ahead of the clock (PC - clock = +18000.000 s)")),
             qPrintable(question));
    QVERIFY2(
        question.endsWith(QStringLiteral("Until you answer, the PC's clock is left as it is.")),
        qPrintable(question));
    QCOMPARE(w.questionBar()->acceptButton()->text(), QStringLiteral("&Set the PC clock"));
    QCOMPARE(w.questionBar()->declineButton()->text(), QStringLiteral("&Leave it"));
    QVERIFY(f.pcClock.steps.empty());
    QVERIFY(test::answerBar(w, false));
    QVERIFY2(w.StatusLine->text().endsWith(QStringLiteral(
                 "PC clock left alone as you asked: the PC is 5 h 00 min ahead of the clock")),
             qPrintable(w.StatusLine->text()));
    frames(63, 63);
    QVERIFY(!w.questionBar()->asking());
    // A confirmed settings report names the clock's zone in the next question.
    test::confirmedReport(f, productZeroDump());

    // Ticked again: asked again, and this time the answer is yes.
    w.UpdateEnable->setChecked(false);
    w.UpdateEnable->setChecked(true);
    // The report took two seconds of the line; the first frame after it is not confirmed.
    frames(66, 67);
    QCOMPARE(test::askedInLog(w).size(), 2);
    QVERIFY2(test::askedInLog(w)[1].contains(QStringLiteral("the clock is set to UTC-05:00")),
             qPrintable(test::askedInLog(w)[1]));
    QVERIFY(test::answerBar(w, true));
    QVERIFY(f.pcClock.steps.empty()); // made on the next frame, by what it says
    frames(68, 69);

    // One step of five hours; after it the PC agrees with the clock.
    QCOMPARE(f.pcClock.steps.size(), 2u);
    QCOMPARE(f.pcClock.steps[0].count(), -18000LL * 1000000);
    QCOMPARE(f.pcClock.steps[1].count(), 0LL);
    QCOMPARE(test::askedInLog(w).size(), 2);
    QCOMPARE(f.warnings.questions, QStringList());
    QCOMPARE(f.warnings.texts, QStringList());
}

void PanelReportsTest::notUpdatedSinceAfterThreePeriods()
{
    PanelFixture f;
    f.store("Enabled", "1");
    f.store("UpdatePeriod", "2");
    auto &w = f.start();
    // A line that repeats every second: no frame is ever confirmed. Said after three periods,
    // and never before the tenth frame, past where the first update could come.
    for (int n = 1; n <= 9; ++n) {
        f.link.inject(timeFrame(1, 9, 3, 25, 14, 7, 8));
        w.tick();
    }
    QVERIFY2(!w.Timedis->toolTip().contains(QStringLiteral("not been updated")),
             qPrintable(w.Timedis->toolTip()));
    f.link.inject(timeFrame(1, 9, 3, 25, 14, 7, 8));
    w.tick();
    const QString notice = QStringLiteral("The PC clock has not been updated since");
    QVERIFY2(w.Timedis->toolTip().contains(notice), qPrintable(w.Timedis->toolTip()));
    QVERIFY2(w.Timedis->toolTip().contains(QStringLiteral("not confirmed")),
             qPrintable(w.Timedis->toolTip()));
    QVERIFY2(w.StatusLine->text().contains(notice), qPrintable(w.StatusLine->text()));
    QCOMPARE(f.warnings.texts, QStringList());
    QVERIFY(f.pcClock.steps.empty());
    // Frames that confirm each other again, and agree with the PC: the update is made and the
    // notice goes.
    f.link.inject(timeFrame(11, 9, 3, 25, 14, 7, 8));
    w.tick();
    f.link.inject(timeFrame(12, 9, 3, 25, 14, 7, 8));
    w.tick();
    QCOMPARE(f.pcClock.steps.size(), 1u);
    QVERIFY2(!w.Timedis->toolTip().contains(notice), qPrintable(w.Timedis->toolTip()));
}

void PanelReportsTest::stepIsFixedAtTheLastByte()
{
    // The PC is stepped by what the frame meant when its end marker arrived, not when the tick
    // ran: a tick held up by a second changes nothing.
    PanelFixture f;
    f.pcAtFirst = QDateTime(QDate(2025, 3, 9), QTime(14, 7, 0, 988));
    f.store("Enabled", "1");
    auto &w = f.start();
    // The update due on the second frame is made on the fourth.
    for (int sec = 1; sec <= 3; ++sec) {
        f.link.inject(timeFrame(sec, 9, 3, 25, 14, 7, 8));
        w.tick();
    }
    f.link.inject(timeFrame(4, 9, 3, 25, 14, 7, 8));
    f.link.inject(bytes({0x00})); // a second passes before the tick
    w.tick();
    QCOMPARE(f.pcClock.steps.size(), 1u);
    QCOMPARE(f.pcClock.steps[0].count(), 12000LL);
    QCOMPARE(f.pcClock.setTo, QStringList{QStringLiteral("03-09-2025 14:07:05")});
}

void PanelReportsTest::unconfirmedDueFrameWaitsForTheNextConfirmed()
{
    PanelFixture f;
    f.store("Enabled", "1");
    auto &w = f.start();
    f.link.inject(timeFrame(1, 9, 3, 25, 14, 7, 8));
    w.tick();
    // Due on the second frame, whose year byte arrived as 82: shown, but the PC is left alone.
    f.link.inject(timeFrame(2, 9, 3, 82, 14, 7, 8));
    w.tick();
    QCOMPARE(w.Timedis->text(), QStringLiteral("03-09-2082     14:07:02"));
    // The good frame after it has only the damaged one to vouch for it.
    f.link.inject(timeFrame(3, 9, 3, 25, 14, 7, 8));
    w.tick();
    QCOMPARE(f.pcClock.setTo, QStringList());
    QCOMPARE(f.warnings.texts, QStringList());
    f.link.inject(timeFrame(4, 9, 3, 25, 14, 7, 8));
    w.tick();
    QCOMPARE(f.pcClock.setTo, QStringList{QStringLiteral("03-09-2025 14:07:04")});
    // The countdown ran on meanwhile: the next update is due on frame 12, not 14.
    for (int sec = 5; sec <= 12; ++sec) {
        f.link.inject(timeFrame(sec, 9, 3, 25, 14, 7, 8));
        w.tick();
    }
    QCOMPARE(f.pcClock.setTo.size(), 2);
    QCOMPARE(f.pcClock.setTo.last(), QStringLiteral("03-09-2025 14:07:12"));
    QCOMPARE(f.warnings.texts, QStringList());
}

void PanelReportsTest::dateBeforeTheBuildGivesOneBoxAndNoStep()
{
    PanelFixture f;
    f.builtOn = QDate(); // the program's own: the day it was built
    const QDate built = build::date().addDays(-1);
    f.pcAtFirst = QDateTime(built, QTime(14, 7, 1));
    f.store("Enabled", "1");
    f.store("UpdatePeriod", "2");
    auto &w = f.start();
    // A receiver after a week-number rollover reports a day long past, one second at a time.
    for (int sec = 1; sec <= 4; ++sec) {
        f.link.inject(timeFrame(sec, 6, 1, 5, 14, 7, 8));
        w.tick();
    }
    QCOMPARE(f.pcClock.setTo, QStringList());
    const QString refusal = QStringLiteral(
        "The clock reports 01-06-2005, earlier than this program; the PC clock was left alone");
    QCOMPARE(f.warnings.texts, QStringList{refusal}); // both due updates refused, one box

    // The day before the build is still plausible: a clock west of UTC keeps local time. The
    // PC, dated before the build, proves nothing: the clock's frames prove their time at the
    // minute's carry, and the PC is set on it.
    for (int sec = 5; sec <= 60; ++sec) {
        f.link.inject(frameOf(QDateTime(built, QTime(14, 7)).addSecs(sec)));
        w.tick();
    }
    QCOMPARE(f.pcClock.setTo, QStringList{built.toString(QStringLiteral("MM-dd-yyyy")) +
                                          QStringLiteral(" 14:08:00")});
    QCOMPARE(f.warnings.texts.size(), 1);
}

void PanelReportsTest::damagedFramesAreNotShown_data()
{
    QTest::addColumn<int>("model");        // the product code two reports agreed on; -1: none
    QTest::addColumn<QByteArray>("frame"); // after a sound frame reading 14:07:05, 12 satellites
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("satellites");
    const QString kept = QStringLiteral("03-09-2025     14:07:05");
    QTest::newRow("sound") << -1 << timeFrame(6, 9, 3, 25, 14, 7, 11)
                           << QStringLiteral("03-09-2025     14:07:06") << "11";
    QTest::newRow("minute 96") << -1 << timeFrame(6, 9, 3, 25, 14, 96, 11) << kept << "12";
    QTest::newRow("hour 24") << -1 << timeFrame(6, 9, 3, 25, 24, 7, 11) << kept << "12";
    QTest::newRow("month 0") << -1 << timeFrame(6, 9, 0, 25, 14, 7, 11) << kept << "12";
    QTest::newRow("month 13") << -1 << timeFrame(6, 9, 13, 25, 14, 7, 11) << kept << "12";
    QTest::newRow("31 April") << -1 << timeFrame(6, 31, 4, 25, 14, 7, 11) << kept << "12";
    QTest::newRow("second 60 in mid-month")
        << -1 << timeFrame(60, 9, 3, 25, 14, 7, 11) << kept << "12";
    // The satellite byte is a count only for the model with a receiver.
    QTest::newRow("213 satellites of a VR-730")
        << 0 << timeFrame(6, 9, 3, 25, 14, 7, 213) << kept << "12";
    QTest::newRow("byte 255 of a VR-610") << 1 << timeFrame(6, 9, 3, 25, 14, 7, 255)
                                          << QStringLiteral("03-09-2025     14:07:06") << "255";
    QTest::newRow("byte 213 before any report")
        << -1 << timeFrame(6, 9, 3, 25, 14, 7, 213) << QStringLiteral("03-09-2025     14:07:06")
        << "213";
}

void PanelReportsTest::damagedFramesAreNotShown()
{
    QFETCH(int, model);
    QFETCH(QByteArray, frame);
    QFETCH(QString, shown);
    QFETCH(QString, satellites);
    PanelFixture f;
    // The PC agrees with the clock's frames, which come after the two reports, if any.
    f.pcAtFirst = QDateTime(QDate(2025, 3, 9), QTime(14, 7, model >= 0 ? 1 : 3));
    f.store("Enabled", "1");
    f.store("UpdatePeriod", "2"); // due on the second frame and on the fourth
    auto &w = f.start();
    const QString liveTip = w.Timedis->toolTip();
    if (model >= 0) {
        QByteArray dump = productZeroDump();
        dump[1] = static_cast<char>(0x28 | model);
        test::confirmedReport(f, dump);
    }
    // Three sound frames first: where within the second frames come is known from the fourth.
    for (int sec = 3; sec <= 5; ++sec) {
        f.link.inject(timeFrame(sec, 9, 3, 25, 14, 7, 12));
        w.tick();
    }
    const auto stepsBefore = f.pcClock.steps.size();
    f.link.inject(frame);
    QCOMPARE(w.SatNum->text(), satellites);
    w.tick();
    QCOMPARE(w.Timedis->text(), shown);
    QCOMPARE(w.TimeString, shown.right(8));
    QCOMPARE(w.SatNum->text(), satellites);
    const bool sound = shown != QStringLiteral("03-09-2025     14:07:05");
    // A damaged frame counts for nothing: no PC clock update comes due on it. A sound one sets
    // the PC, whatever a model without a receiver sends where the count would be.
    QCOMPARE(f.pcClock.steps.size(), stepsBefore + (sound ? 1 : 0));
    QCOMPARE(w.Timedis->toolTip(),
             sound ? liveTip
                   : liveTip +
                         QStringLiteral("\n1 damaged frame in the last minute; last at 14:07:06"));
    // It is not taken for a signal either: the silence runs from the sound one.
    QCOMPARE(w.Timedis->palette().color(QPalette::WindowText), QColor(Qt::yellow));
    QCOMPARE(f.warnings.texts, QStringList());
}

// 23:59:60 is a true frame: shown as the clock sends it and never stepped on. It neither confirms
// the second after it nor is confirmed by the one before. After it the clock reads a second
// less than its line foretold, the PC (which knew of no leap second) a second more: a second's
// difference is what a stuck seconds bit makes too, so the PC follows once the clock's own
// frames have proven it, by a step of -1 s.
void PanelReportsTest::leapSecondShownNeverSteppedOn()
{
    PanelFixture f;
    f.pcAtFirst = QDateTime(QDate(2016, 12, 31), QTime(23, 59, 50));
    f.store("Enabled", "1");
    f.store("UpdatePeriod", "1");
    auto &w = f.start();
    QStringList shown;
    QList<int> stepsAfter;
    const auto frame = [&](int second, const QDateTime &t) {
        f.link.inject(timeFrame(second, t.date().day(), t.date().month(), t.date().year() - 2000,
                                t.time().hour(), t.time().minute(), 9));
        w.tick();
        shown << w.Timedis->text().right(8);
        stepsAfter << int(f.pcClock.steps.size());
    };
    const QDateTime before(QDate(2016, 12, 31), QTime(23, 59));
    for (int sec = 50; sec <= 59; ++sec)
        frame(sec, before);
    frame(60, before);
    const QDateTime after(QDate(2017, 1, 1), QTime(0, 0));
    for (int sec = 0; sec < 90; ++sec)
        frame(sec % 60, after.addSecs(sec));
    QCOMPARE(shown.mid(9, 3), (QStringList{"23:59:59", "23:59:60", "00:00:00"}));
    // Stepped on :59, not on :60, nor on 00:00:00, which it does not confirm.
    const int atLeap = stepsAfter[10];
    QVERIFY(stepsAfter[9] > 0);
    QCOMPARE(atLeap, stepsAfter[9]);
    QCOMPARE(stepsAfter[11], atLeap);
    // The next step is the leap second's, a second back, once the frames have proven it.
    const auto next = std::find_if(stepsAfter.begin() + 11, stepsAfter.end(),
                                   [atLeap](int n) { return n > atLeap; });
    QVERIFY(next != stepsAfter.end());
    const auto leapStep = f.pcClock.steps[std::size_t(atLeap)];
    QVERIFY2(std::chrono::abs(leapStep + std::chrono::seconds(1)) < std::chrono::milliseconds(1),
             qPrintable(QString::number(leapStep.count())));
    // It is no damage either.
    QVERIFY(!w.Timedis->toolTip().contains(QLatin1String("damaged")));
    QCOMPARE(f.warnings.texts, QStringList());
}

void PanelReportsTest::damagedFramesAreCountedForAMinute()
{
    PanelFixture f;
    auto &w = f.start();
    // One delivery a second: two damaged frames, then sound ones.
    f.link.inject(timeFrame(1, 9, 3, 25, 14, 123, 8));
    f.link.inject(timeFrame(2, 9, 13, 25, 14, 7, 8));
    f.link.inject(timeFrame(3, 9, 3, 25, 14, 7, 8));
    w.tick();
    QVERIFY2(w.Timedis->toolTip().endsWith(
                 QStringLiteral("\n2 damaged frames in the last minute; last at 14:07:02")),
             qPrintable(w.Timedis->toolTip()));
    for (int sec = 4; sec <= 61; ++sec) {
        f.link.inject(timeFrame(sec % 60, 9, 3, 25, 14, 7 + sec / 60, 8));
        w.tick();
    }
    QVERIFY2(w.Timedis->toolTip().endsWith(
                 QStringLiteral("\n1 damaged frame in the last minute; last at 14:07:02")),
             qPrintable(w.Timedis->toolTip()));
    f.link.inject(timeFrame(2, 9, 3, 25, 14, 8, 8));
    w.tick();
    QCOMPARE(w.Timedis->toolTip(),
             QStringLiteral("Current time as received directly from the Master Clock"));
}

void PanelReportsTest::displaysSayNoSignalWhenTheClockGoesQuiet()
{
    PanelFixture f;
    auto &w = f.start();
    const QString liveTip = w.Timedis->toolTip();
    const auto digits = [](QLabel *l) { return l->palette().color(QPalette::WindowText); };

    // Before the first frame the displays stay as they are.
    w.showStale();
    QCOMPARE(w.Timedis->toolTip(), liveTip);
    QCOMPARE(w.Timedis->text(), QString());
    QCOMPARE(digits(w.Timedis), QColor(Qt::yellow));

    f.link.inject(timeFrame(5, 9, 3, 25, 14, 7, 12));
    w.tick();
    QVERIFY(w.silenceTimer()->isActive());
    QVERIFY(w.silenceTimer()->isSingleShot());
    QCOMPARE(w.silenceTimer()->interval(), panel::Hv7Panel::SilenceMs);

    // The silence timer's own path, shortened so the test need not wait three seconds.
    w.silenceTimer()->start(1);
    QVERIFY(QTest::qWaitFor([&] { return digits(w.Timedis) != QColor(Qt::yellow); }, 2000));
    // Words, dimmed: no time that could be taken for the time.
    QCOMPARE(w.Timedis->text(), QStringLiteral("NO SIGNAL"));
    QCOMPARE(w.SatNum->text(), QStringLiteral("--"));
    for (QLabel *display : {w.Timedis, w.SatNum}) {
        QCOMPARE(digits(display), QColor(0x90, 0x90, 0x90));
        QCOMPARE(display->palette().color(QPalette::Window), QColor(Qt::black));
        QVERIFY2(display->toolTip().startsWith(QStringLiteral("No time report from Com1 since ")),
                 qPrintable(display->toolTip()));
    }
    QCOMPARE(w.SatNum->toolTip().size(), 39); // "... since HH:MM:SS"
    // The time display's tip says what the last frame read.
    QCOMPARE(w.Timedis->toolTip().mid(39), QStringLiteral("; the last read 03-09-2025 14:07:05"));
    QVERIFY(f.warnings.texts.isEmpty());

    // A damaged frame is no signal.
    f.link.inject(timeFrame(6, 9, 3, 25, 14, 96, 12));
    w.tick();
    QCOMPARE(w.Timedis->text(), QStringLiteral("NO SIGNAL"));
    QCOMPARE(digits(w.Timedis), QColor(0x90, 0x90, 0x90));

    f.link.inject(timeFrame(7, 9, 3, 25, 14, 7, 12));
    for (QLabel *display : {w.Timedis, w.SatNum})
        QCOMPARE(digits(display), QColor(Qt::yellow));
    QCOMPARE(w.SatNum->text(), QStringLiteral("12"));
    QCOMPARE(w.SatNum->toolTip(), QString());
    w.tick();
    QCOMPARE(w.Timedis->text(), QStringLiteral("03-09-2025     14:07:07"));
    QVERIFY2(w.Timedis->toolTip().startsWith(liveTip), qPrintable(w.Timedis->toolTip()));
}

void PanelReportsTest::displaysSayWhenThePortIsLost()
{
    PanelFixture f;
    f.link.unopenable = {2};
    auto &w = f.start();
    f.link.inject(timeFrame(5, 9, 3, 25, 14, 7, 12));
    w.tick();
    f.link.loseLine(QStringLiteral("Com1 (/dev/ttyS0): the device hung up"));
    QCOMPARE(w.Timedis->text(), QStringLiteral("PORT LOST"));
    QCOMPARE(w.SatNum->text(), QStringLiteral("--"));
    QCOMPARE(w.Timedis->palette().color(QPalette::WindowText), QColor(0x90, 0x90, 0x90));
    QVERIFY(f.warnings.texts.isEmpty());

    // A port that does not open; then the first again: open, but silent so far.
    f.warnings.texts.clear();
    w.CommSel->setCurrentIndex(1);
    emit w.CommSel->activated(1);
    QCOMPARE(f.warnings.texts.size(), 1);
    QCOMPARE(w.Timedis->text(), QStringLiteral("PORT CLOSED"));
    w.CommSel->setCurrentIndex(0);
    emit w.CommSel->activated(0);
    QCOMPARE(w.Timedis->text(), QStringLiteral("NO SIGNAL"));
    QCOMPARE(w.SatNum->palette().color(QPalette::WindowText), QColor(0x90, 0x90, 0x90));
    f.link.inject(timeFrame(6, 9, 3, 25, 14, 7, 12));
    QCOMPARE(w.SatNum->palette().color(QPalette::WindowText), QColor(Qt::yellow));
    w.tick();
    QCOMPARE(w.Timedis->text(), QStringLiteral("03-09-2025     14:07:06"));
}

void PanelReportsTest::statusLineSaysSilenceAndReturnOnce_data()
{
    // Events at seconds after start-up (14:07:00 on the PC): "frame@1" a time frame arrives,
    // "quiet@12" the silence timer runs, "lose@3" the line is lost, "pick@20" Com1 is picked
    // again. `lines` are the status line's texts as the events changed it.
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("quiet, then back")
        << "frame@1 frame@2 quiet@11 quiet@12 quiet@20 frame@27 frame@28"
        << QStringList{"14:07:12 Com1: no frames since 14:07:02 (10 s)",
                       "14:07:27 Com1: frames again after 25 s"};
    QTest::newRow("a port that never spoke")
        << "quiet@9 quiet@10 quiet@30 frame@75"
        << QStringList{"14:07:10 Com1: no frames since it opened at 14:07:00 (10 s)",
                       "14:08:15 Com1: first frames 75 s after it opened"};
    // The loss stays on the status line for a minute, as a warning does.
    QTest::newRow("a lost port is not silent; picked again it is")
        << "frame@1 lose@3 quiet@30 pick@70 quiet@79 quiet@80"
        << QStringList{"14:07:03 Com1 (/dev/fake1): the device hung up; trying again every 2 s",
                       "14:08:10 Com1 (/dev/fake1) open; settings requested, waiting for the "
                       "clock's report",
                       "14:08:20 Com1: no frames since 14:07:01 (79 s)"};
}

void PanelReportsTest::statusLineSaysSilenceAndReturnOnce()
{
    QFETCH(QString, script);
    QFETCH(QStringList, lines);

    using namespace std::chrono;
    PanelFixture f;
    auto &w = f.create();
    // Both of the panel's clocks stand still until the script moves them.
    auto now = std::make_shared<steady_clock::time_point>(hours(1));
    const auto start = *now;
    const system_clock::time_point pcStart(
        milliseconds(QDateTime(QDate(2025, 3, 9), QTime(14, 7, 0)).toMSecsSinceEpoch()));
    const auto pcNow = [now, start, pcStart] {
        return pcStart + duration_cast<system_clock::duration>(*now - start);
    };
    f.link.stamps = [now, pcNow] { return link::ReadStamp{{*now, pcNow()}}; };
    w.setClockReadings({pcNow, [now] { return *now; }});
    w.startUp();
    w.stopTicking();

    QStringList seen;
    QString last = w.StatusLine->text(); // what start-up said
    for (const QString &event : script.split(QLatin1Char(' '))) {
        const QString what = event.section(QLatin1Char('@'), 0, 0);
        const int at = event.section(QLatin1Char('@'), 1).toInt();
        *now = start + seconds(at);
        if (what == QLatin1String("frame"))
            f.link.inject(timeFrame(at % 60, 9, 3, 25, 14, 7 + at / 60, 8));
        else if (what == QLatin1String("quiet"))
            w.saySilence();
        else if (what == QLatin1String("lose"))
            f.link.loseLine(QStringLiteral("the device hung up"));
        else if (what == QLatin1String("pick"))
            emit w.CommSel->activated(0);
        else
            QFAIL(qPrintable(QStringLiteral("unknown event ") + event));
        if (w.StatusLine->text() != last) {
            last = w.StatusLine->text();
            seen << last;
        }
    }
    QCOMPARE(seen, lines);
    // Not even the loss brings a box.
    QVERIFY(f.warnings.texts.isEmpty());
}

void PanelReportsTest::bothFlagsTimeFirstThenDump()
{
    PanelFixture f;
    auto &w = f.start();
    f.link.inject(dumpFrame(productZeroDump()));
    w.tick();
    // The second report, which confirms the first, comes with a time frame.
    f.link.inject(dumpFrame(productZeroDump()) + timeFrame(5, 9, 3, 25, 14, 7, 12));
    QCOMPARE(w.rx().TimeFlag, 1);
    QCOMPARE(w.rx().DumpFlag, 1);
    w.tick();
    QCOMPARE(w.Timedis->text(), QStringLiteral("03-09-2025     14:07:05"));
    QCOMPARE(w.caption(), QStringLiteral("VR-730 Horavane"));
    QCOMPARE(w.rx().DumpFlag, 0);
}

void PanelReportsTest::productZeroDumpFillsEveryControl()
{
    PanelFixture f;
    auto &w = f.start();
    // Nothing shows until a second report agrees.
    feedByteByByte(f.link, dumpFrame(productZeroDump()));
    w.tick();
    QCOMPARE(w.caption(), QStringLiteral("Horavane 3"));
    QCOMPARE(w.TimeZone->currentIndex(), -1);
    QCOMPARE(w.SRT->text(), QString());
    feedByteByByte(f.link, dumpFrame(productZeroDump()));
    w.tick();
    QCOMPARE(f.warnings.texts, QStringList());
    QCOMPARE(w.ProdID, 0);
    QCOMPARE(w.caption(), QStringLiteral("VR-730 Horavane"));
    QVERIFY(w.DSTMode->isChecked());
    QCOMPARE(w.TimeZone->currentText(), QStringLiteral("-5        (Eastern)"));
    QCOMPARE(w.KR1Mode->currentText(), QStringLiteral("24 HOUR"));
    QCOMPARE(w.SMPTEDate->currentText(), QStringLiteral("FORMAT E"));
    QCOMPARE(w.SMPTEMode->currentText(), QStringLiteral("EBU"));
    QVERIFY(w.ResyncEN->isChecked());
    QCOMPARE(w.SMPTEWin->currentText(), QStringLiteral("6 FRAMES"));
    QCOMPARE(w.SRT->text(), QStringLiteral("073005"));
    QCOMPARE(w.MilliOffset->currentText(), QStringLiteral("0"));
    QCOMPARE(w.SecOffset->currentText(), QStringLiteral("0"));
    const int sec[] = {30, 0, 59, 60};
    const int min[] = {62, 1, 59, 63};
    for (std::size_t i = 0; i < 4; ++i) {
        QCOMPARE(w.RlySec[i]->currentIndex(), sec[i]);
        QCOMPARE(w.RlyMin[i]->currentIndex(), min[i]);
    }
    QCOMPARE(w.RlyMin[0]->currentText(), QStringLiteral("-"));
    QCOMPARE(w.OrlixMode->currentText(), QStringLiteral("KR2"));
    QCOMPARE(w.DisplayMode->currentText(), QStringLiteral("12 HOUR"));
    // The clock has offsets, no sync polarity and no step buttons; it has a GNSS receiver.
    for (QWidget *hidden : {static_cast<QWidget *>(w.Label20), static_cast<QWidget *>(w.SyncPol),
                            static_cast<QWidget *>(w.Adv5), static_cast<QWidget *>(w.Ret5),
                            static_cast<QWidget *>(w.AdvHour), static_cast<QWidget *>(w.RetHour)})
        QVERIFY2(hidden->isHidden(), qPrintable(hidden->objectName()));
    QVERIFY(!w.SyncPol->isEnabled());
    QVERIFY(!w.AdvHour->isEnabled());
    for (QWidget *shown : {static_cast<QWidget *>(w.Label1), static_cast<QWidget *>(w.Label8),
                           static_cast<QWidget *>(w.MilliOffset),
                           static_cast<QWidget *>(w.SecOffset), static_cast<QWidget *>(w.Frame5),
                           static_cast<QWidget *>(w.SatNum), static_cast<QWidget *>(w.Label22)})
        QVERIFY2(!shown->isHidden(), qPrintable(shown->objectName()));
}

void PanelReportsTest::productOneTurnsThePanelOver()
{
    PanelFixture f;
    auto &w = f.start();
    test::confirmedReport(f, productZeroDump());
    QByteArray one = productZeroDump();
    one[1] = 0x01;  // product 1
    one[6] = 0x05;  // a different millisecond code, which product 1 must not apply
    one[15] = 0x04; // sync polarity LOW
    test::confirmedReport(f, one);
    QCOMPARE(w.caption(), QStringLiteral("VR-610 Horavane"));
    QCOMPARE(w.SyncPol->currentText(), QStringLiteral("LOW"));
    QVERIFY(w.SyncPol->isEnabled() && !w.SyncPol->isHidden() && !w.Label20->isHidden());
    for (auto *b : {w.Adv5, w.Ret5, w.AdvHour, w.RetHour})
        QVERIFY(b->isEnabled() && !b->isHidden());
    for (QWidget *hidden : {static_cast<QWidget *>(w.Label1), static_cast<QWidget *>(w.Label8),
                            static_cast<QWidget *>(w.MilliOffset),
                            static_cast<QWidget *>(w.SecOffset), static_cast<QWidget *>(w.Frame5),
                            static_cast<QWidget *>(w.SatNum), static_cast<QWidget *>(w.Label22)})
        QVERIFY2(hidden->isHidden(), qPrintable(hidden->objectName()));
    QCOMPARE(w.MilliOffset->currentIndex(), 49); // kept from the earlier dump
}

void PanelReportsTest::unknownProductLeavesModelControls()
{
    PanelFixture f;
    auto &w = f.start();
    QByteArray dump(17, '\0');
    dump[1] = 0x25; // product 5, KR1 24 hour, SMPTE date FORMAT L
    test::confirmedReport(f, dump);
    QCOMPARE(w.ProdID, 5);
    QCOMPARE(w.caption(), QStringLiteral(" Horavane"));
    QCOMPARE(w.KR1Mode->currentText(), QStringLiteral("24 HOUR"));
    QCOMPARE(w.SMPTEDate->currentText(), QStringLiteral("FORMAT L"));
    for (QWidget *kept : {static_cast<QWidget *>(w.SyncPol), static_cast<QWidget *>(w.Adv5),
                          static_cast<QWidget *>(w.MilliOffset), static_cast<QWidget *>(w.Label1)})
        QVERIFY2(!kept->isHidden() && kept->isEnabled(), qPrintable(kept->objectName()));
    QCOMPARE(w.MilliOffset->currentIndex(), -1);
    QVERIFY(w.Frame5->isHidden() && w.SatNum->isHidden() && w.Label22->isHidden());
}

void PanelReportsTest::settingsConfirmedByASecondReport_data()
{
    QTest::addColumn<QList<QByteArray>>("reports"); // one after another, each a tick of its own
    QTest::addColumn<QStringList>("said");          // the status line after each
    QTest::addColumn<QString>("zone");              // what TimeZone shows at the end
    QTest::addColumn<QStringList>("boxes");

    const QByteArray sound = productZeroDump();
    QByteArray central = sound; // the zone byte damaged: -6 for -5
    central[0] = 0x46;
    QByteArray smpte6 = sound; // the SMPTE mode byte damaged: 6, which no entry has
    smpte6[2] = 0x3E;
    const QString received =
        QStringLiteral("Settings report received from Com1; asking the clock again to confirm it");
    const QString confirmed = QStringLiteral("Settings read from the clock (VR-730): all 20 "
                                             "confirmed");
    const QString again = QStringLiteral("Time Zone: -6, then -5: line noise? Asking the clock "
                                         "again");
    const QString eastern = QStringLiteral("-5        (Eastern)");

    QTest::newRow("agree at once") << QList<QByteArray>{sound, sound}
                                   << QStringList{received, confirmed} << eastern << QStringList();
    QTest::newRow("one damaged, then two sound")
        << QList<QByteArray>{central, sound, sound} << QStringList{received, again, confirmed}
        << eastern << QStringList();
    // A damaged report's value that fits no list is no fault of the clock's: no box.
    QTest::newRow("a damaged value without an entry")
        << QList<QByteArray>{smpte6, sound, sound}
        << QStringList{received,
                       "SMPTE Mode: code 6 (not in the list), then EBU: line noise? Asking the "
                       "clock again",
                       confirmed}
        << eastern << QStringList();
    const QString box = QStringLiteral("SMPTE Mode: the value 6 has no entry in the list (0 to 4)");
    QTest::newRow("a value without an entry, confirmed")
        << QList<QByteArray>{smpte6, smpte6} << QStringList{received, box} << eastern
        << QStringList{box};
    // Every report differs from the one before it in relay 1's minute, the first also in the
    // zone: the zone is taken where four agree, the relay stays as it was, and is marked.
    QList<QByteArray> relays;
    for (int minute = 1; minute <= 5; ++minute) {
        QByteArray r = sound;
        r[8] = static_cast<char>(minute);
        if (minute == 1)
            r[0] = 0x62; // DST on, -2.5
        relays << r;
    }
    QTest::newRow("three agree on the zone, every relay differs")
        << relays
        << QStringList{received,
                       "Time Zone: -2.5, then -5; Relay 1 minute: 01, then 02: line noise? "
                       "Asking the clock again",
                       "Relay 1 minute: 02, then 03: line noise? Asking the clock again",
                       "Relay 1 minute: 03, then 04: line noise? Asking the clock again",
                       "Settings read from the clock (VR-730): 19 confirmed, 1 not: Relay 1 "
                       "minute read as 01, 02, 03, 04 and 05 - Pick a value for it, or press "
                       "READ DEVICE to read it again."}
        << eastern << QStringList();
}

void PanelReportsTest::settingsConfirmedByASecondReport()
{
    QFETCH(QList<QByteArray>, reports);
    QFETCH(QStringList, said);
    QFETCH(QString, zone);
    QFETCH(QStringList, boxes);
    PanelFixture f;
    auto &w = f.start();
    f.link.writes.clear();
    QStringList seen;
    for (const QByteArray &report : reports) {
        f.link.inject(dumpFrame(report));
        w.tick();
        seen << w.StatusLine->text().mid(9); // after the time of day
    }
    QCOMPARE(seen, said);
    QCOMPARE(w.TimeZone->currentText(), zone);
    QCOMPARE(f.warnings.texts, boxes);
    // A first read's setting without agreement stays empty, and its mark names what was read.
    const bool relayAgreed = !said.last().contains(QLatin1String("Relay 1 minute read as"));
    QCOMPARE(w.RlyMin[0]->currentIndex(), relayAgreed ? 62 : -1);
    QCOMPARE(w.RlyMin[0]->toolTip(),
             relayAgreed ? QString()
                         : QStringLiteral("Not confirmed: Relay 1 minute read as 01, 02, 03, 04 "
                                          "and 05. Pick a value, or press READ DEVICE to read it "
                                          "again"));
    // Each report but the last brought one more read-device request, and nothing else.
    QCOMPARE(f.link.writes, QList<QByteArray>(reports.size() - 1, bytes({0x01, 0xFA, 0x85})));
    QVERIFY(!w.reportTimer()->isActive());
}

void PanelReportsTest::zoneSearch_data()
{
    QTest::addColumn<int>("byte1");
    QTest::addColumn<QString>("zone");
    QTest::addColumn<bool>("dst");
    QTest::newRow("UTC") << 0x00 << "0         (UTC)" << false;
    QTest::newRow("Eastern with DST") << 0x45 << "-5        (Eastern)" << true;
    QTest::newRow("+5.5") << 0x35 << "+5.5" << false;
    QTest::newRow("-0.5") << 0x20 << "-0.5" << false;
    QTest::newRow("no row 13") << 13 << "code 13 (not in the list)" << false;
    QTest::newRow("no row 31") << 31 << "code 31 (not in the list)" << false;
    QTest::newRow("no row 63, bit 7 ignored") << 0xBF << "code 63 (not in the list)" << false;
}

void PanelReportsTest::zoneSearch()
{
    QFETCH(int, byte1);
    QFETCH(QString, zone);
    QFETCH(bool, dst);
    PanelFixture f;
    auto &w = f.start();
    QByteArray dump(17, '\0');
    dump[0] = static_cast<char>(byte1);
    test::confirmedReport(f, dump);
    QCOMPARE(w.TimeZone->currentText(), zone);
    QCOMPARE(w.DSTMode->isChecked(), dst);
    QCOMPARE(w.TimeZone->currentData().toInt(), byte1 & 0x3F);
    // A code without a row has a row of its own only while the clock holds it.
    QCOMPARE(w.TimeZone->count(), zone.startsWith(QLatin1String("code")) ? 50 : 49);
}

void PanelReportsTest::offsetGuardsLeaveListsAlone()
{
    PanelFixture f;
    auto &w = f.start();
    test::confirmedReport(f, productZeroDump());
    for (int milli : {0, 100, 127}) {
        QByteArray dump = productZeroDump();
        dump[6] = static_cast<char>(milli);
        dump[15] = 0x54; // second code 21
        test::confirmedReport(f, dump);
        QCOMPARE(w.MilliOffset->currentIndex(), 49);
        QCOMPARE(w.SecOffset->currentIndex(), 10);
    }
    QCOMPARE(f.warnings.texts, QStringList());
}

void PanelReportsTest::smpteModeWithoutEntryGivesOneBox()
{
    PanelFixture f;
    auto &w = f.start();
    QByteArray dump = productZeroDump();
    dump[2] = 0x3E; // SMPTE mode 6, resync on, window "6 FRAMES"
    // Its box waits for the report to be confirmed: a damaged byte gets none.
    f.link.inject(dumpFrame(dump));
    w.tick();
    QCOMPARE(f.warnings.texts, QStringList());
    f.link.inject(dumpFrame(dump));
    w.tick();
    QCOMPARE(f.warnings.texts.size(), 1);
    QVERIFY(f.warnings.texts[0].contains(QStringLiteral("SMPTE Mode")));
    QCOMPARE(w.SMPTEMode->currentIndex(), -1);
    // Everything after the failing field is still shown.
    QCOMPARE(w.SMPTEWin->currentText(), QStringLiteral("6 FRAMES"));
    QCOMPARE(w.SRT->text(), QStringLiteral("073005"));
    QCOMPARE(w.RlyMin[3]->currentIndex(), 63);
    QCOMPARE(w.MilliOffset->currentIndex(), 49);
    QVERIFY(!w.Frame5->isHidden());
}

namespace {

// A warning box that, while "open", lets the event loop run on: more bytes arrive and the timer
// fires again, as a real modal box's nested loop would allow.
class NestedLoopWarnings : public panel::Warnings
{
public:
    std::function<void()> whileOpen;
    QStringList texts;
    void warn(const QString &text) override
    {
        texts.append(text);
        if (whileOpen) {
            auto again = std::move(whileOpen);
            again();
        }
    }
    bool ask(const QString &text, const QString &, const QString &) override
    {
        warn(text);
        return false;
    }
};

// A panel whose boxes run that loop. Once started, "Update PC Clock" is on and the PC refuses
// its time: the tick that sets the PC's clock opens a box.
struct PanelWithBoxes
{
    test::FakeSerialLink link;
    test::RecordingPcClock pcClock;
    NestedLoopWarnings warnings;
    QTemporaryDir dir;
    prefs::Preferences prefs{dir.filePath(QStringLiteral("p.conf"))};
    panel::Hv7Panel w{link, pcClock, warnings, prefs};

    PanelWithBoxes() { test::pinTime(w, link, &pcClock); }
    void start()
    {
        w.startUp();
        w.UpdateEnable->setChecked(true);
        pcClock.failure = QStringLiteral("refused");
    }
};

} // namespace

void PanelReportsTest::noSecondTickWhileABoxIsOpen()
{
    PanelWithBoxes f;
    f.start();
    auto &w = f.w;
    auto &link = f.link;
    auto &warnings = f.warnings;
    w.stopTicking();

    // The update is due on the second frame and made on the fourth.
    for (int sec = 1; sec <= 3; ++sec) {
        link.inject(timeFrame(sec, 9, 3, 25, 14, 7, 8));
        w.tick();
    }
    link.inject(timeFrame(4, 9, 3, 25, 14, 7, 8));
    warnings.whileOpen = [&] {
        link.inject(timeFrame(5, 9, 3, 25, 14, 7, 11));
        QCOMPARE(w.SatNum->text(), QStringLiteral("11")); // bytes still flow
        w.tick();                                         // ... but this tick does nothing
        QCOMPARE(w.rx().TimeFlag, 1);
    };
    w.tick();
    QCOMPARE(warnings.texts, QStringList{QStringLiteral("refused")});
    QCOMPARE(w.TimeString, QStringLiteral("14:07:04"));
    w.tick(); // the frame that came during the box, newest first
    QCOMPARE(w.TimeString, QStringLiteral("14:07:05"));
}

void PanelReportsTest::onlyACompletedFrameArmsTheTick_data()
{
    QTest::addColumn<QByteArray>("arriving");
    QTest::addColumn<bool>("armed");
    QTest::addColumn<QString>("shown"); // the time display after the tick
    QTest::addColumn<QString>("srt");   // the resync time box after the tick
    const QByteArray time = timeFrame(5, 9, 3, 25, 14, 7, 12);
    const QByteArray dump = dumpFrame(productZeroDump());
    const QString timeShown = QStringLiteral("03-09-2025     14:07:05");
    QTest::newRow("nothing") << QByteArray() << false << QString() << QString();
    QTest::newRow("garbage") << bytes({0x12, 0xFE, 0xFF, 0x00}) << false << QString() << QString();
    QTest::newRow("a time frame but its last byte")
        << time.left(time.size() - 1) << false << QString() << QString();
    QTest::newRow("a time frame") << time << true << timeShown << QString();
    // A report alone shows nothing: the tick asks the clock again to confirm it.
    QTest::newRow("a settings dump") << dump << true << QString() << QString();
    QTest::newRow("both, one tick") << time + dump << true << timeShown << QString();
}

void PanelReportsTest::onlyACompletedFrameArmsTheTick()
{
    QFETCH(QByteArray, arriving);
    QFETCH(bool, armed);
    QFETCH(QString, shown);
    QFETCH(QString, srt);
    PanelFixture f;
    auto &w = f.create();
    w.startUp();
    QVERIFY2(!w.Timer1->isActive(), "nothing has arrived: the tick must not run");
    f.link.inject(arriving);
    QCOMPARE(w.Timer1->isActive(), armed);
    if (armed) {
        QVERIFY(w.Timer1->isSingleShot());
        QCOMPARE(w.Timer1->interval(), 10);
        QVERIFY(QTest::qWaitFor([&] { return !w.Timer1->isActive(); }, 5000));
    }
    // One run took everything that was waiting, and nothing arms it again.
    QCOMPARE(w.rx().TimeFlag, 0);
    QCOMPARE(w.rx().DumpFlag, 0);
    QVERIFY(!w.Timer1->isActive());
    QCOMPARE(w.Timedis->text(), shown);
    QCOMPARE(w.SRT->text(), srt);
}

void PanelReportsTest::framesThatCameDuringABoxAreTakenAfterIt()
{
    PanelWithBoxes f;
    f.start();
    auto &w = f.w;
    auto &link = f.link;
    auto &warnings = f.warnings;
    const auto taken = [&] { return !w.Timer1->isActive() && w.rx().TimeFlag == 0; };

    // The update is due on the second frame and made on the fourth.
    for (int sec = 1; sec <= 3; ++sec) {
        link.inject(timeFrame(sec, 9, 3, 25, 14, 7, 8));
        QVERIFY(QTest::qWaitFor(taken, 5000));
    }
    bool tickedWhileOpen = false;
    warnings.whileOpen = [&] {
        link.inject(timeFrame(5, 9, 3, 25, 14, 7, 11));
        // The timer fires into the open box, finds the tick busy, and leaves the frame waiting.
        tickedWhileOpen = QTest::qWaitFor([&] { return !w.Timer1->isActive(); }, 5000);
        QCOMPARE(w.rx().TimeFlag, 1);
    };
    link.inject(timeFrame(4, 9, 3, 25, 14, 7, 8));
    QVERIFY(QTest::qWaitFor([&] { return warnings.texts.size() == 1; }, 5000));
    QVERIFY(tickedWhileOpen);
    QVERIFY(QTest::qWaitFor([&] { return w.TimeString == QStringLiteral("14:07:05"); }, 5000));
    QVERIFY(QTest::qWaitFor(taken, 5000));
    QCOMPARE(warnings.texts, QStringList{QStringLiteral("refused")});
}

void PanelReportsTest::frameThatCameDuringAStartUpBoxIsTaken()
{
    PanelWithBoxes f;
    // No folder holds that many files: a box at start-up.
    QVERIFY(f.prefs.storePickers(f.prefs.directory(), f.prefs.drive(), 500));
    f.warnings.whileOpen = [&] { f.link.inject(timeFrame(1, 9, 3, 25, 14, 7, 8)); };
    f.w.startUp();
    QCOMPARE(f.warnings.texts.size(), 1);
    QVERIFY(QTest::qWaitFor([&] { return !f.w.Timedis->text().isEmpty(); }, 5000));
    QCOMPARE(f.w.TimeString, QStringLiteral("14:07:01"));
}

void PanelReportsTest::realBoxesLeaveTheDisplayRunning_data()
{
    QTest::addColumn<QString>("box");
    // The PC refuses its time: the tick that sets it opens the box.
    QTest::newRow("a warning from the tick") << "tick";
    // SET DEFAULTS asks first; the question waits for its answer, the display does not.
    QTest::newRow("a question from a click") << "click";
}

// With the panel's real boxes, whatever box is open the clock's frames go on reaching the time
// display: the timer fires and the tick runs.
void PanelReportsTest::realBoxesLeaveTheDisplayRunning()
{
    QFETCH(QString, box);
    test::FakeSerialLink link;
    test::RecordingPcClock pcClock;
    QTemporaryDir dir;
    prefs::Preferences prefs{dir.filePath(QStringLiteral("p.conf"))};
    panel::MessageBoxWarnings boxes(nullptr);
    panel::Hv7Panel w{link, pcClock, boxes, prefs};
    boxes.setParentWidget(&w);
    test::pinTime(w, link, &pcClock);
    w.startUp();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const auto taken = [&] { return !w.Timer1->isActive() && w.rx().TimeFlag == 0; };
    link.inject(timeFrame(1, 9, 3, 25, 14, 7, 8));
    QVERIFY(QTest::qWaitFor(taken, 5000));

    QStringList shownWhileOpen;
    const auto framesWhileOpen = [&](int from) {
        QVERIFY(QApplication::activeModalWidget() || boxes.openBox());
        for (int sec = from; sec < from + 3; ++sec) {
            link.inject(timeFrame(sec, 9, 3, 25, 14, 7, 8));
            QVERIFY(QTest::qWaitFor(taken, 5000));
            shownWhileOpen << w.Timedis->text();
        }
    };
    if (box == QLatin1String("tick")) {
        w.UpdateEnable->setChecked(true);
        pcClock.failure = QStringLiteral("Setting the PC's clock failed: refused");
        // Due on the second frame, made on the fourth, once it is known where frames come.
        for (int sec = 2; sec <= 4; ++sec) {
            link.inject(timeFrame(sec, 9, 3, 25, 14, 7, 8));
            QVERIFY(QTest::qWaitFor(taken, 5000));
        }
        QVERIFY(boxes.openBox());
        QCOMPARE(boxes.openBox()->text(), pcClock.failure);
        framesWhileOpen(5);
        QVERIFY(boxes.openBox()); // still open: nobody has clicked OK
        boxes.openBox()->accept();
    } else {
        link.inject(timeFrame(2, 9, 3, 25, 14, 7, 8));
        QVERIFY(QTest::qWaitFor(taken, 5000));
        QTimer::singleShot(0, &w, [&] {
            framesWhileOpen(3);
            if (auto *question = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
                question->reject();
        });
        w.DefaultSet->click();
        QVERIFY2(w.StatusLine->text().endsWith(
                     QStringLiteral("Factory settings not restored; nothing was sent")),
                 qPrintable(w.StatusLine->text()));
    }
    // Three frames shown, one after the other, while the box stood open.
    const int first = box == QLatin1String("tick") ? 5 : 3;
    QStringList expected;
    for (int sec = first; sec < first + 3; ++sec)
        expected << QStringLiteral("03-09-2025     14:07:%1").arg(sec, 2, 10, QLatin1Char('0'));
    QCOMPARE(shownWhileOpen, expected);
}

QTEST_MAIN(PanelReportsTest)
#include "test_panel_reports.moc"
