// SPDX-License-Identifier: MIT
#include "intake/statelook.h"
#include "panel/wallview.h"
#include "panelfixture.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>

using namespace hv;
using intake::ClockState;
using panel::WallView;
using test::PanelFixture;
using test::timeFrame;

// The wall view as the panel feeds it: the same time, the same verdicts and the same silence
// as the window's displays, from F11, the Wall button and the preferences' night.
class PanelWallTest : public QObject
{
    Q_OBJECT
private slots:
    void followsTheDisplays();
    void aPortOpenedBeforeAnyFrameIsAwaited();
    void aTimeHeldBackSaysWhyAndHowLong();
    void openedLateShowsWhatTheWindowShows();
    void opensWithF11AndTheWallButton();
    void nightIsTheUsersPreference();
    void aStoredNightThatCannotBeUsedGetsOneBox();
};

void PanelWallTest::followsTheDisplays()
{
    PanelFixture f;
    f.link.unopenable = {2};
    auto &w = f.start();
    WallView *wall = w.openWallView();
    QVERIFY(wall->isVisible());
    QVERIFY(wall->isFullScreen());
    QCOMPARE(wall->status().state, ClockState::Waiting);

    f.link.inject(timeFrame(5, 9, 3, 25, 14, 7, 12));
    w.tick();
    // One frame vouches for nothing yet; the next, a second on, confirms it.
    QCOMPARE(wall->status().state, ClockState::Unconfirmed);
    QCOMPARE(wall->timeShown(), QStringLiteral("14:07:05"));
    QCOMPARE(wall->dateShown(), QStringLiteral("03-09-2025"));
    QCOMPARE(wall->satellitesShown(), QStringLiteral("Satellites: 12"));
    f.link.inject(timeFrame(6, 9, 3, 25, 14, 7, 11));
    w.tick();
    QCOMPARE(wall->status().state, ClockState::Confirmed);
    QCOMPARE(wall->timeShown(), w.TimeString);
    QCOMPARE(wall->satellitesShown(), QStringLiteral("Satellites: 11"));
    // Measured from the fourth frame on, once it is known where in the second frames come.
    for (int sec = 7; sec <= 8; ++sec) {
        f.link.inject(timeFrame(sec, 9, 3, 25, 14, 7, 11));
        w.tick();
    }
    // The PC's offset, as the readout under the time display shows it.
    QVERIFY2(w.PcClockReadout->text().startsWith(QStringLiteral("PC clock ")),
             qPrintable(w.PcClockReadout->text()));
    QCOMPARE(wall->offsetShown(),
             QStringLiteral("PC \u2212 clock: ") + w.PcClockReadout->text().mid(9));

    // The line goes quiet: the window's 3 s timer turns both to NO SIGNAL at the same moment.
    QCOMPARE(w.silenceTimer()->interval(), panel::Hv7Panel::SilenceMs);
    QVERIFY(w.silenceTimer()->isActive());
    w.showStale(); // what the timer runs
    QCOMPARE(w.Timedis->text(), QStringLiteral("NO SIGNAL"));
    QCOMPARE(wall->status().state, ClockState::NoSignal);
    QCOMPARE(wall->timeShown(), QString::fromLatin1(WallView::NoTime));

    f.link.inject(timeFrame(9, 9, 3, 25, 14, 7, 11));
    w.tick();
    QVERIFY(intake::showsTime(wall->status().state));
    QCOMPARE(wall->timeShown(), QStringLiteral("14:07:09"));

    // The line fails; a port that does not open; the first again, open and quiet.
    f.link.loseLine(QStringLiteral("Com1 (/dev/ttyS0): the device hung up"));
    QCOMPARE(wall->status().state, ClockState::PortLost);
    w.CommSel->setCurrentIndex(1);
    emit w.CommSel->activated(1);
    QCOMPARE(wall->status().state, ClockState::NoPort);
    w.CommSel->setCurrentIndex(0);
    emit w.CommSel->activated(0);
    // Open again and awaited; quiet for 3 s, it has no signal, on both.
    QCOMPARE(wall->status().state, ClockState::Waiting);
    w.showStale();
    QCOMPARE(w.Timedis->text(), QStringLiteral("NO SIGNAL"));
    QCOMPARE(wall->status().state, ClockState::NoSignal);
}

void PanelWallTest::aPortOpenedBeforeAnyFrameIsAwaited()
{
    PanelFixture f;
    f.link.unopenable = {2};
    auto &w = f.start();
    WallView *wall = w.openWallView();
    QCOMPARE(wall->status().state, ClockState::Waiting);
    // Quiet for 3 s before any frame: no signal, where the window's displays, which have
    // shown nothing yet, stay empty.
    w.showStale();
    QCOMPARE(w.Timedis->text(), QString());
    QCOMPARE(wall->status().state, ClockState::NoSignal);
    w.CommSel->setCurrentIndex(1);
    emit w.CommSel->activated(1);
    QCOMPARE(wall->status().state, ClockState::NoPort);
    w.CommSel->setCurrentIndex(0);
    emit w.CommSel->activated(0);
    QCOMPARE(wall->status().state, ClockState::Waiting);
    f.link.loseLine(QStringLiteral("Com1 (/dev/ttyS0): the device hung up"));
    QCOMPARE(wall->status().state, ClockState::PortLost);
}

// Bit 0x20 of the seconds sticks: the clock's time jumps 32 s and the PC is not set from it
// until the new time has held. The wall says so, and for how long.
void PanelWallTest::aTimeHeldBackSaysWhyAndHowLong()
{
    PanelFixture f;
    f.store("Enabled", "1");
    f.store("UpdatePeriod", "3");
    auto &w = f.start();
    WallView *wall = w.openWallView();
    const auto frame = [&](int shown) {
        f.link.inject(timeFrame(shown, 9, 3, 25, 14, 7, 8));
        w.tick();
    };
    for (int sec = 1; sec <= 4; ++sec)
        frame(sec);
    QCOMPARE(wall->status().state, ClockState::Confirmed);
    for (int sec = 5; sec <= 8; ++sec)
        frame(sec | 0x20);
    QCOMPARE(wall->status().state, ClockState::HeldBack);
    QCOMPARE(wall->timeShown(), QStringLiteral("14:07:40"));
    const intake::ClockStatus held = wall->status();
    QCOMPARE(held.why, QStringLiteral("the clock jumped +32.000 s at 14:07:06"));
    // A seconds bit's wrong time cannot outlast the minute: that is the most it is held.
    QVERIFY(held.mustHold && *held.mustHold > held.heldFor &&
            *held.mustHold <= std::chrono::seconds(60));
    QVERIFY2(
        wall->detailShown().startsWith(
            held.why + QStringLiteral("; held back %1 s of at most ").arg(held.heldFor.count())),
        qPrintable(wall->detailShown()));
    // The next frame counts on, and the screen reader heard the state once.
    frame(9 | 0x20);
    QVERIFY(wall->status().heldFor > held.heldFor);
    QCOMPARE(wall->accessibleName(), QStringLiteral("Wall clock: HELD BACK"));

    for (int sec = 10; sec <= 12; ++sec)
        frame(sec); // the right time back
    QCOMPARE(wall->status().state, ClockState::Confirmed);
    QCOMPARE(wall->detailShown(), QString());
}

void PanelWallTest::openedLateShowsWhatTheWindowShows()
{
    PanelFixture f;
    f.pcAtFirst = QDateTime(QDate(2025, 3, 9), QTime(23, 59, 3)); // the PC agrees with the clock
    auto &w = f.start();
    // Four frames: the fourth is measured, once it is known where in the second frames come.
    for (int sec = 3; sec <= 6; ++sec) {
        f.link.inject(timeFrame(sec, 9, 3, 25, 23, 59, 7));
        w.tick();
    }
    WallView *wall = w.openWallView();
    QCOMPARE(wall->status().state, ClockState::Confirmed);
    QCOMPARE(wall->timeShown(), QStringLiteral("23:59:06"));
    QCOMPARE(wall->dateShown(), QStringLiteral("03-09-2025"));
    QCOMPARE(wall->satellitesShown(), QStringLiteral("Satellites: 7"));
    QCOMPARE(wall->offsetShown(),
             QStringLiteral("PC \u2212 clock: ") + w.PcClockReadout->text().mid(9));

    // Left with Escape, opened again: the same view, full screen again.
    QTest::keyClick(wall, Qt::Key_Escape);
    QVERIFY(!wall->isVisible());
    w.showStale();
    QCOMPARE(w.openWallView(), wall);
    QVERIFY(wall->isFullScreen());
    QCOMPARE(wall->status().state, ClockState::NoSignal);
}

void PanelWallTest::opensWithF11AndTheWallButton()
{
    {
        PanelFixture f;
        auto &w = f.start();
        QVERIFY(!w.wallView());
        w.show();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QTest::keyClick(&w, Qt::Key_F11);
        QVERIFY(w.wallView());
        QVERIFY(w.wallView()->isVisible());
    }
    PanelFixture f;
    auto &w = f.start();
    QVERIFY(!w.wallView());
    QVERIFY(w.WallButton->isVisible() || !w.isVisible());
    QCOMPARE(w.WallButton->accessibleName(), QStringLiteral("Wall clock"));
    w.WallButton->click();
    QVERIFY(w.wallView());
    QVERIFY(w.wallView()->isFullScreen());
}

void PanelWallTest::nightIsTheUsersPreference()
{
    PanelFixture f;
    {
        QSettings s(f.prefsFile(), QSettings::IniFormat);
        s.setValue(QStringLiteral("Wall/NightLevel"), QStringLiteral("30"));
        s.setValue(QStringLiteral("Wall/NightFrom"), QStringLiteral("20"));
        s.setValue(QStringLiteral("Wall/NightUntil"), QStringLiteral("7"));
    }
    auto &w = f.start();
    WallView *wall = w.openWallView();
    QCOMPARE(wall->night().level, 30);
    QCOMPARE(wall->night().fromHour, 20);
    QCOMPARE(wall->night().untilHour, 7);
    QVERIFY(f.warnings.texts.isEmpty());

    // Chosen from the wall's menu: shown, and stored.
    QMenu *menu = wall->openMenu(QPoint(0, 0));
    QAction *half = nullptr;
    for (QAction *a : menu->actions())
        if (a->menu() && a->text() == QLatin1String("Night brightness"))
            for (QAction *e : a->menu()->actions())
                if (e->text() == QLatin1String("50 %"))
                    half = e;
    QVERIFY(half);
    half->trigger();
    menu->close();
    QCOMPARE(wall->night().level, 50);
    QSettings s(f.prefsFile(), QSettings::IniFormat);
    QCOMPARE(s.value(QStringLiteral("Wall/NightLevel")).toString(), QStringLiteral("50"));
    QCOMPARE(s.value(QStringLiteral("Wall/NightFrom")).toString(), QStringLiteral("20"));
}

void PanelWallTest::aStoredNightThatCannotBeUsedGetsOneBox()
{
    PanelFixture f;
    QSettings(f.prefsFile(), QSettings::IniFormat)
        .setValue(QStringLiteral("Wall/NightLevel"), QStringLiteral("5"));
    auto &w = f.start();
    f.warnings.texts.clear();
    WallView *wall = w.openWallView();
    QCOMPARE(f.warnings.texts.size(), 1);
    QVERIFY2(f.warnings.texts[0].startsWith(
                 QStringLiteral("The stored wall view's night brightness \"5\"")),
             qPrintable(f.warnings.texts[0]));
    QCOMPARE(wall->night().level, 100);
    QCOMPARE(wall->night().fromHour, 22);
    // Once: opening it again asks nothing.
    wall->close();
    w.openWallView();
    QCOMPARE(f.warnings.texts.size(), 1);
}

QTEST_MAIN(PanelWallTest)
#include "test_panel_wall.moc"
