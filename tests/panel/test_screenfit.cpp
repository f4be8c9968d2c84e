// SPDX-License-Identifier: MIT
#include "panel/pcclockwindow.h"
#include "panel/screenfit.h"
#include "panelfixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTest>
#include <QWheelEvent>

using namespace hv;
using hv::test::PanelFixture;

namespace {

// Whether `control` shows whole inside the scroll area's viewport.
bool inView(const panel::Hv7Panel &w, const QWidget *control)
{
    const QWidget *viewport = w.ClientArea->viewport();
    const QRect at(control->mapTo(viewport, QPoint(0, 0)), control->size());
    return viewport->rect().contains(at);
}

} // namespace

// The window on screens with and without room for it.
class ScreenFitTest : public QObject
{
    Q_OBJECT
private slots:
    void fitToRoom_data();
    void fitToRoom();
    void aScreenWithRoomChangesNothing();
    void aShortScreenScrolls_data();
    void aShortScreenScrolls();
    void wheelChangesOnlyAFocusedControl_data();
    void wheelChangesOnlyAFocusedControl();
    void followsTheRealScreen();
    void placeInside_data();
    void placeInside();
    void pcClockWindowFitsTheScreen_data();
    void pcClockWindowFitsTheScreen();
    void pcClockWindowFollowsTheRealScreen();
};

void ScreenFitTest::fitToRoom_data()
{
    QTest::addColumn<QSize>("canvas");
    QTest::addColumn<QSize>("room");
    QTest::addColumn<QSize>("area");
    QTest::addColumn<bool>("across");
    QTest::addColumn<bool>("down");
    const QSize narrow(494, 722), wide(818, 722);
    QTest::newRow("room to spare") << narrow << QSize(1920, 1040) << narrow << false << false;
    QTest::newRow("room to the pixel") << narrow << narrow << narrow << false << false;
    // 1920x1080 at a scale of 1.5, less a top bar and the window's title.
    QTest::newRow("short: the bar stands beside the canvas")
        << narrow << QSize(1280, 650) << QSize(509, 650) << false << true;
    QTest::newRow("short by one pixel")
        << narrow << QSize(1280, 721) << QSize(509, 721) << false << true;
    QTest::newRow("narrow: the bar stands below the canvas")
        << wide << QSize(800, 1000) << QSize(800, 737) << true << false;
    QTest::newRow("the bar down leaves too little width")
        << narrow << QSize(500, 650) << QSize(500, 650) << true << true;
    QTest::newRow("the bar across leaves too little height")
        << wide << QSize(800, 730) << QSize(800, 730) << true << true;
    QTest::newRow("no room at all: the smallest area")
        << narrow << QSize(10, -20) << QSize(160, 120) << true << true;
}

void ScreenFitTest::fitToRoom()
{
    QFETCH(QSize, canvas);
    QFETCH(QSize, room);
    QFETCH(QSize, area);
    QFETCH(bool, across);
    QFETCH(bool, down);
    const panel::ScreenFit fit = panel::fitToRoom(canvas, room, 15);
    QCOMPARE(fit.area, area);
    QCOMPARE(fit.scrollsAcross, across);
    QCOMPARE(fit.scrollsDown, down);
}

// At 1x on a desk's screen the window is as it always was: same size, no scroll bars, every
// control where it stood.
void ScreenFitTest::aScreenWithRoomChangesNothing()
{
    PanelFixture f;
    auto &w = f.start();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.size(), QSize(panel::Hv7Panel::NarrowWidth, panel::Hv7Panel::WindowHeight));
    QVERIFY(!w.ClientArea->verticalScrollBar()->isVisible());
    QVERIFY(!w.ClientArea->horizontalScrollBar()->isVisible());
    QCOMPARE(w.Frame1->mapTo(&w, QPoint(0, 0)), QPoint(16, 216));
    QCOMPARE(w.Image1->mapTo(&w, QPoint(0, 0)), QPoint(0, 0));
    QCOMPARE(w.StatusLine->geometry().top(), panel::Hv7Panel::ClientHeight);

    w.ToolButton->click();
    QCoreApplication::processEvents(); // the scroll area shows or hides its bars when posted
    QCOMPARE(w.size(), QSize(panel::Hv7Panel::WideWidth, panel::Hv7Panel::WindowHeight));
    QVERIFY(!w.ClientArea->horizontalScrollBar()->isVisible());
    QCOMPARE(w.Frame3->mapTo(&w, QPoint(0, 0)), QPoint(504, 8));
}

void ScreenFitTest::aShortScreenScrolls_data()
{
    QTest::addColumn<QSize>("room"); // what the screen leaves the window
    QTest::newRow("1920x1080 at 1.5") << QSize(1280, 672);
    QTest::newRow("1440 high at 2") << QSize(1280, 690);
    QTest::newRow("a netbook") << QSize(1024, 560);
}

// Where the screen is too short the window fits it, the canvas scrolls, and Tab brings each
// control it reaches into view.
void ScreenFitTest::aShortScreenScrolls()
{
    QFETCH(QSize, room);
    PanelFixture f;
    auto &w = f.create();
    w.setScreenRoom([room] { return room; });
    w.startUp();
    w.stopTicking();
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QCOMPARE(w.height(), room.height());
    const int bar = w.ClientArea->verticalScrollBar()->sizeHint().width();
    QVERIFY(w.ClientArea->verticalScrollBar()->isVisible());
    QVERIFY(!w.ClientArea->horizontalScrollBar()->isVisible());
    // The bar stands beside the whole width of the canvas; nothing is hidden under it.
    QVERIFY2(w.ClientArea->viewport()->width() >= panel::Hv7Panel::NarrowWidth,
             qPrintable(QString::number(w.ClientArea->viewport()->width())));
    QVERIFY(w.width() <= panel::Hv7Panel::NarrowWidth + bar + 2);
    // The status line stays at the foot, under the scroll area.
    QCOMPARE(w.StatusLine->geometry().bottom(), w.height() - 1);

    // The buttons at the bottom are out of view until Tab reaches them.
    QVERIFY(!inView(w, w.ToolButton));
    w.DefaultSet->setFocus();
    QTest::keyClick(w.DefaultSet, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), w.ToolButton);
    QVERIFY(inView(w, w.ToolButton));
    // And back to the top with Shift+Tab from the port list's neighbour.
    w.UpdateEnable->setFocus();
    QTest::keyClick(w.UpdateEnable, Qt::Key_Tab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), w.CommSel);
    QVERIFY(inView(w, w.CommSel));

    // TOOLS still widens the window, within the room.
    w.ToolButton->click();
    QCOMPARE(w.width(), std::min(room.width(), panel::Hv7Panel::WideWidth + bar));
    QCOMPARE(w.Canvas->width(), panel::Hv7Panel::WideWidth);
    w.ToolButton->click();
    QCOMPARE(w.Canvas->width(), panel::Hv7Panel::NarrowWidth);
}

void ScreenFitTest::wheelChangesOnlyAFocusedControl_data()
{
    QTest::addColumn<QString>("control");
    QTest::newRow("a settings list") << QStringLiteral("SecOffset");
    QTest::newRow("the port list") << QStringLiteral("CommSel");
    QTest::newRow("a relay list") << QStringLiteral("RlySec_2");
    QTest::newRow("a check box") << QStringLiteral("DSTMode");
}

// On a short screen the wheel passing over a control scrolls the window and changes nothing;
// only a control with the keyboard focus takes it.
void ScreenFitTest::wheelChangesOnlyAFocusedControl()
{
    QFETCH(QString, control);
    PanelFixture f;
    auto &w = f.create();
    w.setScreenRoom([] { return QSize(1024, 560); });
    w.startUp();
    w.stopTicking();
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    f.link.inject(test::dumpFrame(
        test::bytes({0x05, 0x00, 0x00, 0, 0, 0, 50, 0, 0, 0, 0, 0, 0, 0, 0, 0x28, 0})));
    w.tick();
    auto *target = w.findChild<QWidget *>(control);
    QVERIFY(target);
    w.ClientArea->ensureWidgetVisible(target);
    QScrollBar *bar = w.ClientArea->verticalScrollBar();
    const auto value = [target] {
        if (const auto *list = qobject_cast<QComboBox *>(target))
            return list->currentIndex();
        return int(qobject_cast<QCheckBox *>(target)->isChecked());
    };
    const auto wheel = [&](int notches) {
        const QPointF at = QRectF(target->rect()).center();
        QWheelEvent event(at, target->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &event);
    };
    // A list wheel-focused by default would take the focus from a passing wheel.
    QCOMPARE(target->focusPolicy(), Qt::StrongFocus);

    w.SendButton->setFocus();
    const int before = value();
    const int scrolled = bar->value();
    wheel(scrolled > bar->minimum() ? 1 : -1);
    QCOMPARE(value(), before);
    QVERIFY2(bar->value() != scrolled, "the window did not scroll");
    QCOMPARE(QApplication::focusWidget(), w.SendButton);
    QCOMPARE(f.link.opened.size(), 1); // the port list under the wheel picked no other port

    // With the focus a list takes it as ever.
    if (qobject_cast<QComboBox *>(target)) {
        target->setFocus();
        const int at = bar->value();
        wheel(-1);
        QCOMPARE(value(), before + 1);
        QCOMPARE(bar->value(), at);
    }
}

// The platform's own screen, without a room given by the test: run once on the test platform's
// screen and once on a small one (see CMakeLists.txt).
void ScreenFitTest::followsTheRealScreen()
{
    PanelFixture f;
    auto &w = f.create();
    w.setScreenRoom({});
    w.startUp();
    w.stopTicking();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QRect available = w.screen()->availableGeometry();
    for (const bool tools : {false, true}) {
        if (tools) {
            w.ToolButton->click();
            QCoreApplication::processEvents();
        }
        const QSize full(tools ? panel::Hv7Panel::WideWidth : panel::Hv7Panel::NarrowWidth,
                         panel::Hv7Panel::WindowHeight);
        const QString what = QStringLiteral("screen %1x%2, window %3x%4 framed %5x%6")
                                 .arg(available.width())
                                 .arg(available.height())
                                 .arg(w.width())
                                 .arg(w.height())
                                 .arg(w.frameGeometry().width())
                                 .arg(w.frameGeometry().height());
        // The window with its frame fits the screen.
        QVERIFY2(w.frameGeometry().width() <= available.width() &&
                     w.frameGeometry().height() <= available.height(),
                 qPrintable(what));
        // It is smaller than its full size only where the screen is, and then it scrolls.
        const bool shrunk = w.width() < full.width() || w.height() < full.height();
        const bool roomy =
            available.width() >= full.width() + 100 && available.height() >= full.height() + 100;
        QVERIFY2(!roomy || w.size() == full, qPrintable(what));
        QCOMPARE(w.ClientArea->verticalScrollBar()->isVisible() ||
                     w.ClientArea->horizontalScrollBar()->isVisible(),
                 shrunk);
    }
}

void ScreenFitTest::placeInside_data()
{
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QPoint>("centre");
    QTest::addColumn<QRect>("placed"); // without the frame
    // A window that wants 660x510, at least 340x410, in a frame of 2 with a 24-pixel title bar.
    QTest::newRow("room to spare: centred")
        << QRect(0, 0, 1920, 1040) << QPoint(960, 520) << QRect(631, 277, 660, 510);
    QTest::newRow("near the right edge: moved in")
        << QRect(0, 0, 1920, 1040) << QPoint(1900, 520) << QRect(1258, 277, 660, 510);
    QTest::newRow("below the bottom: moved up")
        << QRect(0, 0, 1920, 1040) << QPoint(960, 1000) << QRect(631, 528, 660, 510);
    QTest::newRow("a screen to the left of the first")
        << QRect(-1280, 0, 1280, 1024) << QPoint(-1300, 500) << QRect(-1278, 257, 660, 510);
    // 1920x1080 at a scale of 2 under a top bar: shorter than the window wants.
    QTest::newRow("short: as tall as the room")
        << QRect(0, 32, 960, 508) << QPoint(250, 400) << QRect(2, 56, 660, 482);
    QTest::newRow("shorter than the smallest: the title bar in view")
        << QRect(0, 32, 640, 368) << QPoint(320, 200) << QRect(2, 56, 636, 410);
}

void ScreenFitTest::placeInside()
{
    QFETCH(QRect, available);
    QFETCH(QPoint, centre);
    QFETCH(QRect, placed);
    QCOMPARE(panel::placeInside(QSize(660, 510), QSize(340, 410), available, QMargins(2, 24, 2, 2),
                                centre),
             placed);
}

void ScreenFitTest::pcClockWindowFitsTheScreen_data()
{
    QTest::addColumn<QRect>("available");
    QTest::addColumn<bool>("whole"); // at the size it wants
    QTest::newRow("a desk's screen") << QRect(0, 0, 1920, 1040) << true;
    QTest::newRow("1920x1080 at 2, under a top bar") << QRect(0, 32, 960, 508) << false;
    QTest::newRow("1280x1024 at 2") << QRect(0, 0, 640, 512) << false;
}

// The PC Clock window opens inside the screen's free area: where the screen is short, shorter
// than it would be, its plot smaller and every control still in it.
void ScreenFitTest::pcClockWindowFitsTheScreen()
{
    QFETCH(QRect, available);
    QFETCH(bool, whole);
    // Over a shown window, as over the panel: the window manager's frame is known.
    QWidget panel;
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    pctime::OffsetHistory history;
    panel::PcClockWindow window(history, &panel);
    window.setScreenArea([available] { return available; });
    window.placeOnScreen(available.center() + QPoint(0, 100));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QRect framed = window.frameGeometry();
    const QString what = QStringLiteral("%1,%2 %3x%4")
                             .arg(framed.x())
                             .arg(framed.y())
                             .arg(framed.width())
                             .arg(framed.height());
    QVERIFY2(available.contains(framed), qPrintable(what));
    QCOMPARE(window.size() == window.sizeHint(), whole);
    auto *plot = window.findChild<QWidget *>(QStringLiteral("offsetPlot"));
    auto *save = window.findChild<QWidget *>(QStringLiteral("saveCsv"));
    QVERIFY(plot && save);
    QVERIFY(plot->height() >= plot->minimumSizeHint().height());
    QVERIFY2(window.rect().contains(QRect(save->mapTo(&window, QPoint(0, 0)), save->size())),
             qPrintable(what));
}

// Opened from the panel on the platform's own screen: inside its free area, frame and all.
// Run once on the test platform's screen and once on a short one at a scale of 2 (see
// CMakeLists.txt).
void ScreenFitTest::pcClockWindowFollowsTheRealScreen()
{
    PanelFixture f;
    auto &w = f.start();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    panel::PcClockWindow *window = w.openPcClockWindow();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    const QRect available = window->screen()->availableGeometry();
    const QRect framed = window->frameGeometry();
    const bool fits = window->minimumSizeHint().height() +
                          window->style()->pixelMetric(QStyle::PM_TitleBarHeight) <=
                      available.height();
    QVERIFY2(!fits || available.contains(framed),
             qPrintable(QStringLiteral("screen %1x%2, window framed %3,%4 %5x%6")
                            .arg(available.width())
                            .arg(available.height())
                            .arg(framed.x())
                            .arg(framed.y())
                            .arg(framed.width())
                            .arg(framed.height())));
    // Never above or left of the screen: the title bar can be reached.
    QVERIFY(framed.top() >= available.top() && framed.left() >= available.left());
}

QTEST_MAIN(ScreenFitTest)
#include "test_screenfit.moc"
