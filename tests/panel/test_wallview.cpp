// SPDX-License-Identifier: MIT
#include "intake/statelook.h"
#include "panel/wallview.h"

#include <QAccessible>
#include <QAction>
#include <QFontMetricsF>
#include <QImage>
#include <QMenu>
#include <QPaintEvent>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <memory>

using namespace hv;
using intake::ClockState;
using panel::WallLayout;
using panel::wallLayout;
using panel::WallView;
using namespace std::chrono_literals;

Q_DECLARE_METATYPE(hv::intake::ClockState)

namespace {

reports::ClockReport report(const QString &time, const QString &date = "03-09-2025")
{
    reports::ClockReport r;
    r.time = time;
    r.date = date;
    r.timeOfDay = QTime::fromString(time, QStringLiteral("HH:mm:ss"));
    return r;
}

intake::ClockStatus status(ClockState state)
{
    intake::ClockStatus s;
    s.state = state;
    return s;
}

const ClockState AllStates[] = {
    ClockState::NoPort,   ClockState::Waiting,  ClockState::Confirmed, ClockState::Unconfirmed,
    ClockState::HeldBack, ClockState::NoSignal, ClockState::PortLost};

// A held-back time with the longest reason the panel gives.
intake::ClockStatus longestHeldBack()
{
    intake::ClockStatus s = status(ClockState::HeldBack);
    s.why = QStringLiteral("the clock reads -3599.999 s from the PC's clock since 23:59:59");
    s.heldFor = 2399s;
    s.mustHold = 2400s;
    return s;
}

// Every paint the view gets, with the area it covers.
class PaintRecorder : public QObject
{
public:
    explicit PaintRecorder(QWidget *w) { w->installEventFilter(this); }
    QList<QRegion> paints;

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            paints << static_cast<QPaintEvent *>(e)->region();
        return false;
    }
};

// The view drawn at its size, as a picture to measure.
QImage drawn(WallView &v)
{
    QImage image(v.size(), QImage::Format_RGB32);
    image.fill(Qt::magenta); // anything the view leaves undrawn shows
    v.render(&image);
    return image;
}

bool isBackground(QRgb pixel)
{
    return (pixel & 0xFFFFFF) == intake::WallBackground;
}

// The rows of `area` in which anything but the background is drawn.
std::pair<int, int> inkRows(const QImage &image, const QRect &area)
{
    int top = -1;
    int bottom = -1;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (!isBackground(image.pixel(x, y))) {
                if (top < 0)
                    top = y;
                bottom = y;
                break;
            }
        }
    }
    return {top, bottom};
}

int pixelsOf(const QImage &image, const QRect &area, QRgb rgb)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += (image.pixel(x, y) & 0xFFFFFF) == (rgb & 0xFFFFFF) ? 1 : 0;
    return n;
}

} // namespace

// The wall view: its layout at the sizes of a wall screen, a laptop and a netbook, what each
// state shows, and that it redraws no more than what changed.
class TestWallView : public QObject
{
    Q_OBJECT
private slots:
    void layoutAtThreeSizes_data();
    void layoutAtThreeSizes();
    void drawnUncutAtThreeSizes_data() { layoutAtThreeSizes_data(); }
    void drawnUncutAtThreeSizes();
    void whatEachStateShows_data();
    void whatEachStateShows();
    void redrawsOnlyWhatChanged();
    void changesWithinTheGapWait();
    void screenReadersHearEachNewStateOnce();
    void keysLeaveAndSwitchFullScreen();
    void nightFromTheMenu();
};

void TestWallView::layoutAtThreeSizes_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("1920x1080, a gallery screen") << QSize(1920, 1080);
    QTest::newRow("1280x720, a small monitor") << QSize(1280, 720);
    QTest::newRow("1024x600, a netbook") << QSize(1024, 600);
}

void TestWallView::layoutAtThreeSizes()
{
    QFETCH(QSize, size);
    const WallLayout l = wallLayout(size);
    const QRect whole(QPoint(0, 0), size);
    const QList<QRect> parts{l.time, l.date, l.state, l.detail, l.offset, l.satellites};
    for (int i = 0; i < parts.size(); ++i) {
        QVERIFY2(whole.contains(parts[i]), qPrintable(QString::number(i)));
        for (int j = i + 1; j < parts.size(); ++j)
            QVERIFY2(!parts[i].intersects(parts[j]),
                     qPrintable(QStringLiteral("%1 %2").arg(i).arg(j)));
    }

    // The time's digits are at least a fifth of the screen's height, every one of them.
    const QFontMetricsF time(l.timeFont);
    for (char d = '0'; d <= '9'; ++d) {
        const double high = time.tightBoundingRect(QString(QLatin1Char(d))).height();
        QVERIFY2(high >= size.height() / 5.0,
                 qPrintable(QStringLiteral("%1: %2 px").arg(QLatin1Char(d)).arg(high)));
    }
    // Whatever the time reads, it fits its band, and each character its cell.
    QStringList times{QString::fromLatin1(WallView::NoTime)};
    for (char d = '0'; d <= '9'; ++d)
        times << QStringLiteral("%1%1:%1%1:%1%1").arg(QLatin1Char(d));
    for (const QString &t : times) {
        QVERIFY2(time.horizontalAdvance(t) <= l.time.width(), qPrintable(t));
        QVERIFY2(time.tightBoundingRect(t).height() <= l.time.height(), qPrintable(t));
        for (int i = 0; i < 8; ++i) {
            const QRect cell = l.timeCells[static_cast<std::size_t>(i)];
            QVERIFY(l.time.contains(cell));
            QVERIFY2(time.horizontalAdvance(t.at(i)) <= cell.width() + 0.5,
                     qPrintable(t + QString::number(i)));
        }
    }
    const QFontMetricsF date(l.dateFont);
    for (char d = '0'; d <= '9'; ++d) {
        const QString text = QStringLiteral("%1%1-%1%1-20%1%1").arg(QLatin1Char(d));
        QVERIFY2(date.horizontalAdvance(text) <= l.date.width(), qPrintable(text));
    }
    QVERIFY(date.height() <= l.date.height());
    // Every state's word beside its shape, at one size for all.
    const QFontMetricsF state(l.stateFont);
    QVERIFY(state.height() <= l.state.height());
    for (const ClockState s : AllStates) {
        const QString word = intake::stateWord(s);
        QVERIFY2(state.capHeight() * 1.5 + state.horizontalAdvance(word) <= l.state.width(),
                 qPrintable(word));
    }
    QVERIFY(QFontMetricsF(l.detailFont).height() <= l.detail.height());
    const QFontMetricsF small(l.smallFont);
    QVERIFY(small.height() <= l.offset.height());
    QVERIFY(small.horizontalAdvance(QStringLiteral("PC \u2212 clock: +999.999 s")) <=
            l.offset.width());
    QVERIFY(small.horizontalAdvance(QStringLiteral("Satellites: 99")) <= l.satellites.width());
    // Small print, not unreadable print: at least 2 % of the height.
    QVERIFY2(l.smallFont.pixelSize() >= size.height() / 50,
             qPrintable(QString::number(l.smallFont.pixelSize())));
}

void TestWallView::drawnUncutAtThreeSizes()
{
    QFETCH(QSize, size);
    WallView v;
    v.resize(size);
    v.setClock(report(QStringLiteral("00:08:48"), QStringLiteral("12-28-2088")),
               QStringLiteral("99"));
    v.setStatus(longestHeldBack());
    v.setOffset(QStringLiteral("-999.999 s"));
    const QImage image = drawn(v);
    const WallLayout &l = v.layout();
    QCOMPARE(l.time, wallLayout(size).time);

    // Drawn whole, on black, and each part within its own place: outside the parts nothing is
    // drawn at all, so no text runs past its room.
    QRegion parts;
    for (const QRect &r : {l.time, l.date, l.state, l.detail, l.offset, l.satellites})
        parts += r;
    int spilt = 0;
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            if (!parts.contains(QPoint(x, y)) && !isBackground(image.pixel(x, y)))
                ++spilt;
    QCOMPARE(spilt, 0);
    for (const QRect &r : {l.time, l.date, l.state, l.detail, l.offset, l.satellites})
        QVERIFY2(inkRows(image, r).first >= 0, "a part shows nothing");
    // The detail and the small print fit without shrinking below readability.
    QCOMPARE(v.detailShown(),
             QStringLiteral("the clock reads -3599.999 s from the PC's clock since "
                            "23:59:59; held back 39 min 59 s of at most 40 min "
                            "00 s"));

    // Measured on the screen: the digits' ink is at least a fifth of its height.
    const auto [top, bottom] = inkRows(image, l.time);
    QVERIFY2(bottom - top + 1 >= size.height() / 5,
             qPrintable(QStringLiteral("%1 rows").arg(bottom - top + 1)));
}

void TestWallView::whatEachStateShows_data()
{
    QTest::addColumn<ClockState>("state");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("satellites");
    for (const ClockState s : AllStates) {
        const bool live = intake::showsTime(s);
        QTest::newRow(qPrintable(intake::stateWord(s)))
            << s << (live ? "14:07:05" : "--:--:--") << (live ? "03-09-2025" : "--")
            << (live ? "Satellites: 9" : "Satellites: --");
    }
}

void TestWallView::whatEachStateShows()
{
    QFETCH(ClockState, state);
    QFETCH(QString, time);
    QFETCH(QString, date);
    QFETCH(QString, satellites);
    WallView v;
    v.resize(1280, 720);
    v.setClock(report(QStringLiteral("14:07:05")), QStringLiteral("9"));
    v.setOffset(QStringLiteral("+0.4 ms"));
    v.setStatus(status(state));
    // A time that is not live is never shown: dashes, not the last time heard.
    QCOMPARE(v.timeShown(), time);
    QCOMPARE(v.dateShown(), date);
    QCOMPARE(v.satellitesShown(), satellites);
    QCOMPARE(v.offsetShown(), QStringLiteral("PC \u2212 clock: +0.4 ms"));
    QCOMPARE(v.accessibleName(), QStringLiteral("Wall clock: ") + intake::stateWord(state));

    // The state's colour is on the screen, in its word and its shape, and in no other part; the
    // time is drawn white while live, grey while not.
    const QImage image = drawn(v);
    const WallLayout &l = v.layout();
    const intake::StateLook look = intake::stateLook(state);
    QVERIFY(pixelsOf(image, l.state, look.rgb) > 0);
    QCOMPARE(pixelsOf(image, l.time, look.rgb), 0);
    const QRgb digits = intake::showsTime(state) ? intake::WallLiveText : intake::WallStaleText;
    QVERIFY(pixelsOf(image, l.time, digits) > 0);
    // The shape stands left of the word: the state's colour begins in the first part of the
    // group, before the word's first letter could.
    const QFontMetricsF fm(l.stateFont);
    const double group = fm.capHeight() * 1.5 + fm.horizontalAdvance(look.word);
    const int left = static_cast<int>(l.state.center().x() - group / 2);
    const QRect shapeBox(left, l.state.top(), static_cast<int>(fm.capHeight()), l.state.height());
    QVERIFY2(pixelsOf(image, shapeBox, look.rgb) > 0, "no shape");
}

void TestWallView::redrawsOnlyWhatChanged()
{
    auto now = std::make_shared<std::chrono::steady_clock::time_point>();
    WallView v;
    v.setSteadyNow([now] { return *now; });
    v.resize(1280, 720);
    v.show();
    QVERIFY(QTest::qWaitForWindowExposed(&v));
    QCoreApplication::processEvents();
    PaintRecorder paints(&v);
    const WallLayout &l = v.layout();
    const auto next = [&](const QString &time) {
        *now += 1s;
        v.setClock(report(time), QStringLiteral("9"));
        v.setStatus(status(ClockState::Confirmed));
        QCoreApplication::processEvents();
    };

    next(QStringLiteral("14:07:05"));
    QCOMPARE(paints.paints.size(), 1);

    // The next second: its last digit, nothing else.
    paints.paints.clear();
    next(QStringLiteral("14:07:06"));
    QCOMPARE(paints.paints.size(), 1);
    const QRegion second = paints.paints[0];
    QVERIFY(second.intersects(l.timeCells[7]));
    for (std::size_t i = 0; i < 7; ++i)
        QVERIFY2(!second.boundingRect().contains(l.timeCells[i].center()),
                 qPrintable(QString::number(i)));
    for (const QRect &r : {l.date, l.state, l.detail, l.offset, l.satellites})
        QVERIFY(!second.intersects(r));

    // A new minute: three cells.
    paints.paints.clear();
    next(QStringLiteral("14:08:00"));
    QCOMPARE(paints.paints.size(), 1);
    QVERIFY(paints.paints[0].intersects(l.timeCells[4]));
    QVERIFY(!paints.paints[0].boundingRect().contains(l.timeCells[3].center()));

    // Nothing new: nothing drawn, and no timer left running.
    paints.paints.clear();
    *now += 1s;
    v.setClock(report(QStringLiteral("14:08:00")), QStringLiteral("9"));
    v.setStatus(status(ClockState::Confirmed));
    v.setOffset(QString());
    QCoreApplication::processEvents();
    QCOMPARE(paints.paints.size(), 0);
    QVERIFY(!v.redrawTimer()->isActive());

    // The clock goes quiet: the state, and dashes for the time and date.
    *now += 3s;
    v.setStatus(status(ClockState::NoSignal));
    QCoreApplication::processEvents();
    QCOMPARE(paints.paints.size(), 1);
    for (const QRect &r : {l.time, l.date, l.state, l.satellites})
        QVERIFY(paints.paints[0].contains(r.center()));
    QVERIFY(!paints.paints[0].intersects(l.detail));
}

void TestWallView::changesWithinTheGapWait()
{
    auto now = std::make_shared<std::chrono::steady_clock::time_point>();
    WallView v;
    v.setSteadyNow([now] { return *now; });
    v.resize(1280, 720);
    v.show();
    QVERIFY(QTest::qWaitForWindowExposed(&v));
    *now += 1s;
    v.setClock(report(QStringLiteral("14:07:05")), QStringLiteral("9"));
    v.setStatus(status(ClockState::Confirmed));
    QCoreApplication::processEvents();
    PaintRecorder paints(&v);
    QVERIFY(!v.redrawTimer()->isActive());

    // 300 ms after that paint the line is lost: the change waits the rest of the gap.
    *now += 300ms;
    v.setStatus(status(ClockState::PortLost));
    *now += 100ms;
    v.setOffset(QStringLiteral("+0.4 ms"));
    QCoreApplication::processEvents();
    QCOMPARE(paints.paints.size(), 0);
    QVERIFY(v.redrawTimer()->isActive());
    QVERIFY(v.redrawTimer()->isSingleShot());
    // The rest of the gap after the paint, from the first change that waits.
    QCOMPARE(v.redrawTimer()->interval(), 600);

    // When it fires: both changes in one paint.
    v.redrawWaiting();
    QCoreApplication::processEvents();
    QCOMPARE(paints.paints.size(), 1);
    QVERIFY(paints.paints[0].contains(v.layout().state.center()));
    QVERIFY(paints.paints[0].contains(v.layout().offset.center()));
    QVERIFY(!v.redrawTimer()->isActive());

    // A second on, a frame redraws at once.
    paints.paints.clear();
    *now += 1s;
    v.setStatus(status(ClockState::Confirmed));
    QCoreApplication::processEvents();
    QCOMPARE(paints.paints.size(), 1);
    QVERIFY(!v.redrawTimer()->isActive());
}

void TestWallView::screenReadersHearEachNewStateOnce()
{
    WallView v;
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(&v);
    QVERIFY(face);
    QStringList heard;
    const auto listen = [&] {
        const QString name = face->text(QAccessible::Name);
        if (heard.isEmpty() || heard.last() != name)
            heard << name;
    };
    listen();
    // The time runs and a held-back time counts its seconds: the name changes with the state
    // alone, so a reader speaks once per change, not once a second.
    for (int s = 0; s < 3; ++s) {
        v.setClock(report(QStringLiteral("14:07:0%1").arg(s)), QStringLiteral("9"));
        v.setStatus(status(ClockState::Confirmed));
        listen();
    }
    for (int s = 0; s < 3; ++s) {
        intake::ClockStatus held = longestHeldBack();
        held.heldFor = std::chrono::seconds(s);
        v.setStatus(held);
        listen();
    }
    v.setStatus(status(ClockState::NoSignal));
    listen();
    QCOMPARE(heard, (QStringList{"Wall clock: PORT CLOSED", "Wall clock: CONFIRMED",
                                 "Wall clock: HELD BACK", "Wall clock: NO SIGNAL"}));
    QVERIFY(!face->text(QAccessible::Description).isEmpty());
    QVERIFY(v.focusPolicy() & Qt::TabFocus);
}

void TestWallView::keysLeaveAndSwitchFullScreen()
{
    WallView v;
    v.setGeometry(40, 30, 640, 360);
    v.show();
    QVERIFY(QTest::qWaitForWindowExposed(&v));
    const QRect windowed = v.geometry();
    // The whole screen, and no pointer on it; then the window it was.
    QTest::keyClick(&v, Qt::Key_F11);
    QVERIFY(v.isFullScreen());
    QCOMPARE(v.geometry(), v.screen()->geometry());
    QCOMPARE(v.cursor().shape(), Qt::BlankCursor);
    QTest::keyClick(&v, Qt::Key_F11);
    QVERIFY(!v.isFullScreen());
    QCOMPARE(v.geometry(), windowed);
    QCOMPARE(v.cursor().shape(), Qt::ArrowCursor);
    QTest::keyClick(&v, Qt::Key_Escape);
    QVERIFY(!v.isVisible());
}

void TestWallView::nightFromTheMenu()
{
    WallView v;
    v.resize(1280, 720);
    v.setNight({100, 22, 6});
    v.setClock(report(QStringLiteral("23:00:00")), QStringLiteral("9"));
    v.setStatus(status(ClockState::Confirmed));
    QCOMPARE(v.brightness(), 1.0);
    QSignalSpy chosen(&v, &WallView::nightChosen);

    const auto pick = [&](const QString &menu, const QString &entry) {
        QMenu *m = v.openMenu(QPoint(0, 0));
        for (QAction *a : m->actions()) {
            if (a->menu() && a->text() == menu) {
                for (QAction *e : a->menu()->actions()) {
                    if (e->text() == entry) {
                        e->trigger();
                        m->close();
                        return true;
                    }
                }
            }
        }
        m->close();
        return false;
    };
    QVERIFY(pick(QStringLiteral("Night brightness"), QStringLiteral("30 %")));
    QCOMPARE(chosen.size(), 1);
    const auto night = chosen.takeFirst().at(0).value<intake::NightDimming>();
    QCOMPARE(night.level, 30);
    QCOMPARE(night.fromHour, 22);
    QCOMPARE(night.untilHour, 6);
    // 23:00 is night: the whole view dims, the state's colour with it.
    QCOMPARE(v.brightness(), 0.3);
    const QImage dim = drawn(v);
    const QRgb green = intake::stateLook(ClockState::Confirmed).rgb;
    QCOMPARE(pixelsOf(dim, v.layout().state, green), 0);
    QVERIFY(pixelsOf(dim, v.layout().state, intake::dimmed(green, 0.3)) > 0);
    // Morning by the clock: full brightness again.
    v.setClock(report(QStringLiteral("06:00:00")), QStringLiteral("9"));
    QCOMPARE(v.brightness(), 1.0);

    // The menu shows what is chosen, and "All day" dims whatever the time.
    QMenu *m = v.openMenu(QPoint(0, 0));
    QStringList checked;
    for (QAction *a : m->actions())
        if (a->menu())
            for (QAction *e : a->menu()->actions())
                if (e->isChecked())
                    checked << e->text();
    m->close();
    QCOMPARE(checked, (QStringList{"30 %", "22:00 to 06:00"}));
    QVERIFY(pick(QStringLiteral("Night hours"), QStringLiteral("All day")));
    QCOMPARE(v.brightness(), 0.3);
    QCOMPARE(chosen.takeFirst().at(0).value<intake::NightDimming>().fromHour, 0);
}

QTEST_MAIN(TestWallView)
#include "test_wallview.moc"
