// SPDX-License-Identifier: MIT
#include "panelfixture.h"

#include "common/buildinfo.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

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
    void midnightSetsOnlyTheDate();
    void wakesOnlyBeforeFramesThePcClockIsSetFrom_data();
    void wakesOnlyBeforeFramesThePcClockIsSetFrom();
    void refusedPcClockGivesTwoBoxesAndStillShowsTime();
    void pcClockIsGivenTheFramesArrival();
    void unconfirmedDueFrameWaitsForTheNextConfirmed();
    void dateBeforeTheBuildGivesOneBoxAndNoStep();
    void displaysDimWhenTheClockGoesQuiet();
    void displaysDimWhenTheLineIsLost();
    void bothFlagsTimeFirstThenDump();
    void productZeroDumpFillsEveryControl();
    void productOneTurnsThePanelOver();
    void unknownProductLeavesModelControls();
    void zoneSearch_data();
    void zoneSearch();
    void offsetGuardsLeaveListsAlone();
    void smpteModeWithoutEntryGivesOneBox();
    void noSecondTickWhileABoxIsOpen();
    void onlyACompletedFrameArmsTheTick_data();
    void onlyACompletedFrameArmsTheTick();
    void framesThatCameDuringABoxAreTakenAfterIt();
    void frameThatCameDuringAStartUpBoxIsTaken();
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
    QCOMPARE(w.rx.TimeFlag, 0);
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
    QTest::newRow("every 10") << "10" << QList<int>{} << QList<int>{} << QList<int>{2, 12, 22};
    QList<int> everyFrame;
    for (int frame = 2; frame <= 25; ++frame)
        everyFrame << frame;
    QTest::newRow("every frame") << "1" << QList<int>{} << QList<int>{} << everyFrame;
    // Cleared at a reload: that chance is lost even when checked again before the next frame.
    QTest::newRow("cleared at reload")
        << "10" << QList<int>{12} << QList<int>{13} << QList<int>{2, 22};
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
        const auto before = f.pcClock.dates.size();
        f.link.inject(timeFrame(frame % 60, 9, 3, 25, 14, 7, 8));
        w.tick();
        if (f.pcClock.dates.size() > before)
            seen << frame;
    }
    QCOMPARE(seen, setOn);
    QCOMPARE(f.pcClock.times.size(), f.pcClock.dates.size());
    QCOMPARE(f.pcClock.dates.value(0), QStringLiteral("03-09-2025"));
    QCOMPARE(f.warnings.texts, QStringList());
}

void PanelReportsTest::midnightSetsOnlyTheDate()
{
    PanelFixture f;
    f.store("Enabled", "1");
    auto &w = f.start();
    f.link.inject(timeFrame(59, 31, 12, 25, 23, 59, 8));
    w.tick();
    f.link.inject(timeFrame(0, 1, 1, 26, 0, 0, 8));
    w.tick();
    QCOMPARE(f.pcClock.times, QStringList());
    QCOMPARE(f.pcClock.dates, QStringList{QStringLiteral("01-01-2026")});
    QCOMPARE(w.Timedis->text(), QStringLiteral("01-01-2026     00:00:00"));
}

void PanelReportsTest::wakesOnlyBeforeFramesThePcClockIsSetFrom_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QList<int>>("seconds");    // of the frames, one a second
    QTest::addColumn<QList<int>>("wakeBefore"); // frames the panel wakes ahead of
    QTest::addColumn<QList<int>>("setOn");
    const QList<int> steady{1, 2, 3, 4, 5, 6, 7};
    // Period 3: the first update on the second frame, then every third.
    QTest::newRow("on") << true << steady << QList<int>{2, 5, 8} << QList<int>{2, 5};
    QTest::newRow("off") << false << steady << QList<int>{} << QList<int>{};
    // Frame 2 breaks the sequence: its update waits for frame 3, and the panel wakes for it too.
    QTest::newRow("update waiting for a confirmed frame")
        << true << QList<int>{1, 30, 31, 32, 33, 34, 35} << QList<int>{2, 3, 5, 8}
        << QList<int>{3, 5};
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
        const auto before = f.pcClock.times.size();
        f.link.inject(timeFrame(seconds[frame - 1], 9, 3, 25, 14, 7, 8));
        w.tick();
        if (f.pcClock.times.size() > before)
            set << frame;
        if (warmUp->isActive())
            woken << frame + 1;
    }
    QCOMPARE(woken, wakeBefore);
    QCOMPARE(set, setOn);
    w.close();
    QVERIFY(!warmUp->isActive());
}

void PanelReportsTest::refusedPcClockGivesTwoBoxesAndStillShowsTime()
{
    PanelFixture f;
    f.store("Enabled", "1");
    f.store("UpdatePeriod", "2");
    auto &w = f.start();
    f.pcClock.timeFailure = QStringLiteral("Automatic time synchronization is enabled");
    f.pcClock.dateFailure = QStringLiteral("Access denied");
    for (int frame = 1; frame <= 4; ++frame) {
        f.link.inject(timeFrame(frame, 9, 3, 25, 14, 7, 8));
        w.tick();
    }
    // Frames 2 and 4: the time's box, then the date's.
    QCOMPARE(f.warnings.texts, (QStringList{f.pcClock.timeFailure, f.pcClock.dateFailure,
                                            f.pcClock.timeFailure, f.pcClock.dateFailure}));
    QCOMPARE(w.Timedis->text(), QStringLiteral("03-09-2025     14:07:04"));
}

void PanelReportsTest::pcClockIsGivenTheFramesArrival()
{
    // The PC is set to what the frame meant when its end marker arrived, not when the tick ran.
    PanelFixture f;
    f.store("Enabled", "1");
    auto &w = f.start();
    f.link.inject(timeFrame(1, 9, 3, 25, 14, 7, 8));
    w.tick();
    f.link.inject(timeFrame(2, 9, 3, 25, 14, 7, 8));
    const auto arrived = w.rx.timeArrived;
    w.tick();
    QCOMPARE(f.pcClock.times, QStringList{QStringLiteral("14:07:02")});
    QVERIFY(f.pcClock.timesAsOf.at(0) == arrived);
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
    QCOMPARE(f.pcClock.times + f.pcClock.dates, QStringList());
    QCOMPARE(f.warnings.texts, QStringList());
    f.link.inject(timeFrame(4, 9, 3, 25, 14, 7, 8));
    w.tick();
    QCOMPARE(f.pcClock.times, QStringList{QStringLiteral("14:07:04")});
    QCOMPARE(f.pcClock.dates, QStringList{QStringLiteral("03-09-2025")});
    // The countdown ran on meanwhile: the next update is due on frame 12, not 14.
    for (int sec = 5; sec <= 12; ++sec) {
        f.link.inject(timeFrame(sec, 9, 3, 25, 14, 7, 8));
        w.tick();
    }
    QCOMPARE(f.pcClock.times.size(), 2);
    QCOMPARE(f.pcClock.times.last(), QStringLiteral("14:07:12"));
    QCOMPARE(f.warnings.texts, QStringList());
}

void PanelReportsTest::dateBeforeTheBuildGivesOneBoxAndNoStep()
{
    PanelFixture f;
    f.earliest = QDate(); // the program's own: the day it was built
    f.store("Enabled", "1");
    f.store("UpdatePeriod", "2");
    auto &w = f.start();
    // A receiver after a week-number rollover reports a day long past, one second at a time.
    for (int sec = 1; sec <= 4; ++sec) {
        f.link.inject(timeFrame(sec, 6, 1, 5, 14, 7, 8));
        w.tick();
    }
    QCOMPARE(f.pcClock.times + f.pcClock.dates, QStringList());
    const QString refusal = QStringLiteral(
        "The clock reports 01-06-2005, earlier than this program; the PC clock was left alone");
    QCOMPARE(f.warnings.texts, (QStringList{refusal, refusal})); // one box per due update

    // The day before the build is still plausible: a clock west of UTC keeps local time.
    const QDate built = build::date().addDays(-1);
    const int year = built.year() - 2000;
    for (int sec = 5; sec <= 6; ++sec) {
        f.link.inject(timeFrame(sec, built.day(), built.month(), year, 14, 7, 8));
        w.tick();
    }
    QCOMPARE(f.pcClock.dates, QStringList{built.toString(QStringLiteral("MM-dd-yyyy"))});
    QCOMPARE(f.warnings.texts.size(), 2);
}

void PanelReportsTest::displaysDimWhenTheClockGoesQuiet()
{
    PanelFixture f;
    auto &w = f.start();
    const QString liveTip = w.Timedis->toolTip();
    const auto digits = [](QLabel *l) { return l->palette().color(QPalette::WindowText); };

    // Before the first frame the displays stay as they are.
    w.showStale();
    QCOMPARE(w.Timedis->toolTip(), liveTip);
    QCOMPARE(digits(w.Timedis), QColor(Qt::yellow));

    f.link.inject(timeFrame(5, 9, 3, 25, 14, 7, 12));
    w.tick();
    QVERIFY(w.silenceTimer()->isActive());
    QVERIFY(w.silenceTimer()->isSingleShot());
    QCOMPARE(w.silenceTimer()->interval(), panel::Hv7Panel::SilenceMs);

    // The silence timer's own path, shortened so the test need not wait three seconds.
    w.silenceTimer()->start(1);
    QVERIFY(QTest::qWaitFor([&] { return digits(w.Timedis) != QColor(Qt::yellow); }, 2000));
    for (QLabel *display : {w.Timedis, w.SatNum}) {
        QCOMPARE(digits(display), QColor(0x90, 0x90, 0x90));
        QCOMPARE(display->palette().color(QPalette::Window), QColor(Qt::black));
        QVERIFY2(display->toolTip().startsWith(QStringLiteral("No time report from Com1 since ")),
                 qPrintable(display->toolTip()));
        QCOMPARE(display->toolTip().size(), 39); // "... since HH:MM:SS"
    }
    // The last readings stay on show, only dimmed.
    QCOMPARE(w.Timedis->text(), QStringLiteral("03-09-2025     14:07:05"));
    QCOMPARE(w.SatNum->text(), QStringLiteral("12"));
    QVERIFY(f.warnings.texts.isEmpty());

    f.link.inject(timeFrame(6, 9, 3, 25, 14, 7, 12));
    for (QLabel *display : {w.Timedis, w.SatNum})
        QCOMPARE(digits(display), QColor(Qt::yellow));
    QCOMPARE(w.Timedis->toolTip(), liveTip);
    QCOMPARE(w.SatNum->toolTip(), QString());
}

void PanelReportsTest::displaysDimWhenTheLineIsLost()
{
    PanelFixture f;
    auto &w = f.start();
    f.link.inject(timeFrame(5, 9, 3, 25, 14, 7, 12));
    w.tick();
    f.link.loseLine(QStringLiteral("Com1 (/dev/ttyS0): the device hung up"));
    QCOMPARE(w.Timedis->palette().color(QPalette::WindowText), QColor(0x90, 0x90, 0x90));
    QCOMPARE(f.warnings.texts.size(), 1);

    // Picking the port again reopens it; the displays stay dim until the clock speaks.
    emit w.CommSel->activated(0);
    QCOMPARE(w.SatNum->palette().color(QPalette::WindowText), QColor(0x90, 0x90, 0x90));
    f.link.inject(timeFrame(6, 9, 3, 25, 14, 7, 12));
    QCOMPARE(w.SatNum->palette().color(QPalette::WindowText), QColor(Qt::yellow));
}

void PanelReportsTest::bothFlagsTimeFirstThenDump()
{
    PanelFixture f;
    auto &w = f.start();
    f.link.inject(dumpFrame(productZeroDump()) + timeFrame(5, 9, 3, 25, 14, 7, 12));
    QCOMPARE(w.rx.TimeFlag, 1);
    QCOMPARE(w.rx.DumpFlag, 1);
    w.tick();
    QCOMPARE(w.Timedis->text(), QStringLiteral("03-09-2025     14:07:05"));
    QCOMPARE(w.windowTitle(), QStringLiteral("VR-730 Horavane"));
    QCOMPARE(w.rx.DumpFlag, 0);
}

void PanelReportsTest::productZeroDumpFillsEveryControl()
{
    PanelFixture f;
    auto &w = f.start();
    feedByteByByte(f.link, dumpFrame(productZeroDump()));
    w.tick();
    QCOMPARE(f.warnings.texts, QStringList());
    QCOMPARE(w.ProdID, 0);
    QCOMPARE(w.windowTitle(), QStringLiteral("VR-730 Horavane"));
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
    f.link.inject(dumpFrame(productZeroDump()));
    w.tick();
    QByteArray one = productZeroDump();
    one[1] = 0x01;  // product 1
    one[6] = 0x05;  // a different millisecond code, which product 1 must not apply
    one[15] = 0x04; // sync polarity LOW
    f.link.inject(dumpFrame(one));
    w.tick();
    QCOMPARE(w.windowTitle(), QStringLiteral("VR-610 Horavane"));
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
    f.link.inject(dumpFrame(dump));
    w.tick();
    QCOMPARE(w.ProdID, 5);
    QCOMPARE(w.windowTitle(), QStringLiteral(" Horavane"));
    QCOMPARE(w.KR1Mode->currentText(), QStringLiteral("24 HOUR"));
    QCOMPARE(w.SMPTEDate->currentText(), QStringLiteral("FORMAT L"));
    for (QWidget *kept : {static_cast<QWidget *>(w.SyncPol), static_cast<QWidget *>(w.Adv5),
                          static_cast<QWidget *>(w.MilliOffset), static_cast<QWidget *>(w.Label1)})
        QVERIFY2(!kept->isHidden() && kept->isEnabled(), qPrintable(kept->objectName()));
    QCOMPARE(w.MilliOffset->currentIndex(), -1);
    QVERIFY(w.Frame5->isHidden() && w.SatNum->isHidden() && w.Label22->isHidden());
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
    QTest::newRow("no row 13") << 13 << "+12" << false;
    QTest::newRow("no row 31") << 31 << "+12" << false;
    QTest::newRow("no row 63, bit 7 ignored") << 0xBF << "+12" << false;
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
    f.link.inject(dumpFrame(dump));
    w.tick();
    QCOMPARE(w.TimeZone->currentText(), zone);
    QCOMPARE(w.DSTMode->isChecked(), dst);
}

void PanelReportsTest::offsetGuardsLeaveListsAlone()
{
    PanelFixture f;
    auto &w = f.start();
    f.link.inject(dumpFrame(productZeroDump()));
    w.tick();
    for (int milli : {0, 100, 127}) {
        QByteArray dump = productZeroDump();
        dump[6] = static_cast<char>(milli);
        dump[15] = 0x54; // second code 21
        f.link.inject(dumpFrame(dump));
        w.tick();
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
};

// A panel whose boxes run that loop. Once started, "Update PC Clock" is on and the PC refuses
// its time: the tick that sets the PC's clock opens a box.
struct PanelWithBoxes
{
    test::FakeSerialLink link;
    test::RecordingPcClock pcClock;
    NestedLoopWarnings warnings;
    QTemporaryDir dir;
    panel::Preferences prefs{dir.filePath(QStringLiteral("p.conf"))};
    panel::Hv7Panel w{link, pcClock, warnings, prefs};

    PanelWithBoxes() { test::pinTime(w); }
    void start()
    {
        w.startUp();
        w.UpdateEnable->setChecked(true);
        pcClock.timeFailure = QStringLiteral("refused");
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
    f.pcClock.dateFailure = QStringLiteral("refused too");

    link.inject(timeFrame(1, 9, 3, 25, 14, 7, 8));
    w.tick();
    link.inject(timeFrame(2, 9, 3, 25, 14, 7, 8)); // the update is due on this one
    warnings.whileOpen = [&] {
        link.inject(timeFrame(3, 9, 3, 25, 14, 7, 11));
        QCOMPARE(w.SatNum->text(), QStringLiteral("11")); // bytes still flow
        w.tick();                                         // ... but this tick does nothing
        QCOMPARE(w.rx.TimeFlag, 1);
    };
    w.tick();
    QCOMPARE(warnings.texts,
             (QStringList{QStringLiteral("refused"), QStringLiteral("refused too")}));
    QCOMPARE(w.TimeString, QStringLiteral("14:07:02"));
    w.tick(); // the frame that came during the box, newest first
    QCOMPARE(w.TimeString, QStringLiteral("14:07:03"));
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
    QTest::newRow("a settings dump") << dump << true << QString() << "073005";
    QTest::newRow("both, one tick") << time + dump << true << timeShown << "073005";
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
    QCOMPARE(w.rx.TimeFlag, 0);
    QCOMPARE(w.rx.DumpFlag, 0);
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
    const auto taken = [&] { return !w.Timer1->isActive() && w.rx.TimeFlag == 0; };

    link.inject(timeFrame(1, 9, 3, 25, 14, 7, 8));
    QVERIFY(QTest::qWaitFor(taken, 5000));
    bool tickedWhileOpen = false;
    warnings.whileOpen = [&] {
        link.inject(timeFrame(3, 9, 3, 25, 14, 7, 11));
        // The timer fires into the open box, finds the tick busy, and leaves the frame waiting.
        tickedWhileOpen = QTest::qWaitFor([&] { return !w.Timer1->isActive(); }, 5000);
        QCOMPARE(w.rx.TimeFlag, 1);
    };
    link.inject(timeFrame(2, 9, 3, 25, 14, 7, 8)); // the update is due on this one
    QVERIFY(QTest::qWaitFor([&] { return warnings.texts.size() == 1; }, 5000));
    QVERIFY(tickedWhileOpen);
    QVERIFY(QTest::qWaitFor([&] { return w.TimeString == QStringLiteral("14:07:03"); }, 5000));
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

QTEST_MAIN(PanelReportsTest)
#include "test_panel_reports.moc"
