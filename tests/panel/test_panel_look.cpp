// SPDX-License-Identifier: MIT
#include "panel/appearance.h"
#include "panel/controlkinds.h"
#include "panelfixture.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QSvgRenderer>
#include <QTest>
#include <QToolTip>

#include <cmath>

using namespace hv;
using hv::test::PanelFixture;
using hv::test::timeFrame;

namespace {

// Relative luminance and contrast ratio as the web's accessibility guidelines define them.
double luminance(const QColor &c)
{
    const auto channel = [](double v) {
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// What Qt's gtk3 platform theme gives for GTK_THEME=Adwaita:dark: light text on dark grey.
QPalette darkDesktopPalette()
{
    QPalette p(QColor(0xF0, 0xF0, 0xF0), QColor(0x32, 0x32, 0x32), QColor(0x4B, 0x4B, 0x4B),
               QColor(0x21, 0x21, 0x21), QColor(0x26, 0x26, 0x26), QColor(0xF0, 0xF0, 0xF0),
               QColor(0x4B, 0x4B, 0x4B), QColor(0x24, 0x24, 0x24), QColor(0x32, 0x32, 0x32));
    p.setColor(QPalette::Highlight, QColor(0x30, 0x8C, 0xC6));
    p.setColor(QPalette::HighlightedText, QColor(0xF0, 0xF0, 0xF0));
    p.setColor(QPalette::PlaceholderText, QColor(0xF0, 0xF0, 0xF0, 0x80));
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, QColor(0x82, 0x82, 0x82));
    return p;
}

struct TextOn
{
    const char *what;
    QPalette::ColorRole text;
    QPalette::ColorRole background;
};

// Every text a widget draws, each with the background it is drawn on.
QList<TextOn> textsOf(const QWidget *w)
{
    QList<TextOn> texts{{"text", w->foregroundRole(), w->backgroundRole()}};
    if (qobject_cast<const QLineEdit *>(w))
        texts.append({"placeholder", QPalette::PlaceholderText, QPalette::Base});
    if (qobject_cast<const QLineEdit *>(w) || qobject_cast<const QAbstractItemView *>(w))
        texts.append({"selection", QPalette::HighlightedText, QPalette::Highlight});
    return texts;
}

QString groupName(QPalette::ColorGroup group)
{
    switch (group) {
    case QPalette::Active:
        return QStringLiteral("active");
    case QPalette::Inactive:
        return QStringLiteral("inactive");
    default:
        return QStringLiteral("disabled");
    }
}

// Failures as "widget: what in group, ratio", none when every text reads at 4.5:1 or better.
QStringList poorContrasts(const QList<QWidget *> &widgets)
{
    QStringList poor;
    for (const QWidget *w : widgets) {
        for (const TextOn &t : textsOf(w)) {
            for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
                const QPalette &p = w->palette();
                const double ratio = contrast(p.color(group, t.text), p.color(group, t.background));
                if (ratio < 4.5)
                    poor << QStringLiteral("%1 (%2): %3 when %4, %5:1 (%6 on %7)")
                                .arg(w->objectName(), QLatin1String(w->metaObject()->className()),
                                     QLatin1String(t.what), groupName(group))
                                .arg(ratio, 0, 'f', 2)
                                .arg(p.color(group, t.text).name(),
                                     p.color(group, t.background).name());
            }
        }
    }
    return poor;
}

// The window's own widgets; pop-ups are windows of their own with the application's colours.
QList<QWidget *> windowWidgets(QWidget &window)
{
    QList<QWidget *> widgets{&window};
    for (QWidget *w : window.findChildren<QWidget *>())
        if (w->window() == &window)
            widgets << w;
    return widgets;
}

// The fraction of a button's pixels in rows [top, bottom) that stand out from its colour at
// 3:1 or better, left and right ends (the button's border) left aside.
double markedShare(const QImage &image, const QColor &face, int top, int bottom)
{
    int marked = 0, all = 0;
    for (int y = top; y < bottom; ++y) {
        for (int x = 8; x < image.width() - 8; ++x) {
            ++all;
            if (contrast(image.pixelColor(x, y), face) >= 3.0)
                ++marked;
        }
    }
    return double(marked) / all;
}

} // namespace

// The panel's colours, focus frames and picture, whatever the desktop's theme and scale.
class PanelLookTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { m_desktop = QApplication::palette(); }
    void cleanup() { QApplication::setPalette(m_desktop); }

    void windowTextsKeepContrast_data();
    void windowTextsKeepContrast();
    void popUpsTipsAndBoxesKeepContrast_data();
    void popUpsTipsAndBoxesKeepContrast();
    void focusFrameShowsOnColouredButtons_data();
    void focusFrameShowsOnColouredButtons();
    void pictureIsDrawnAtTheScreensPixelRatio();
    void pictureFitsEveryScale_data();
    void pictureFitsEveryScale();
    void windowIconHasTheTitleBarSizes();
    void drawingsStayInsideTheirFrames_data();
    void drawingsStayInsideTheirFrames();

private:
    QPalette m_desktop;
};

void PanelLookTest::windowTextsKeepContrast_data()
{
    QTest::addColumn<QPalette>("desktop");
    QTest::newRow("default theme") << QApplication::palette();
    QTest::newRow("dark desktop theme") << darkDesktopPalette();
}

// The window sets every colour it draws with, so the desktop's palette cannot make its text
// unreadable: labels, boxes, lists, coloured buttons, and the displays live and gone quiet.
void PanelLookTest::windowTextsKeepContrast()
{
    QFETCH(QPalette, desktop);
    QApplication::setPalette(desktop);
    PanelFixture f;
    panel::Hv7Panel &w = f.start();
    w.ToolButton->click(); // the tools column too

    QStringList poor = poorContrasts(windowWidgets(w));
    QVERIFY2(poor.isEmpty(), qPrintable(poor.join(QLatin1Char('\n'))));

    f.link.inject(timeFrame(1, 1, 1, 25, 10, 0, 7));
    w.tick();
    QVERIFY(!w.Timedis->text().isEmpty());
    w.showStale();
    QCOMPARE(w.Timedis->palette().color(QPalette::WindowText), panel::look::StaleGrey);
    poor = poorContrasts({w.Timedis, w.SatNum});
    QVERIFY2(poor.isEmpty(), qPrintable(poor.join(QLatin1Char('\n'))));
}

void PanelLookTest::popUpsTipsAndBoxesKeepContrast_data()
{
    windowTextsKeepContrast_data();
}

// What the window does not own takes the panel's colours from the application, as the program
// sets them before it builds the window: combo box lists, tool tips, warning boxes.
void PanelLookTest::popUpsTipsAndBoxesKeepContrast()
{
    QFETCH(QPalette, desktop);
    QApplication::setPalette(desktop);
    panel::look::useForApplication();
    PanelFixture f;
    panel::Hv7Panel &w = f.start();

    QList<QWidget *> widgets;
    for (QComboBox *list : w.findChildren<QComboBox *>())
        widgets << list->view();
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Horavane 3"),
                    QStringLiteral("Com1 (/dev/ttyS0): No such file or directory"), QMessageBox::Ok,
                    &w);
    widgets << &box << box.findChildren<QWidget *>();
    QStringList poor = poorContrasts(widgets);
    QVERIFY2(poor.isEmpty(), qPrintable(poor.join(QLatin1Char('\n'))));

    const QPalette tip = QToolTip::palette();
    QVERIFY2(contrast(tip.color(QPalette::ToolTipText), tip.color(QPalette::ToolTipBase)) >= 4.5,
             qPrintable(tip.color(QPalette::ToolTipText).name()));
}

void PanelLookTest::focusFrameShowsOnColouredButtons_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("green") << QStringLiteral("SendButton");
    QTest::newRow("cyan") << QStringLiteral("ReRead");
    QTest::newRow("red") << QStringLiteral("DefaultSet");
    QTest::newRow("yellow") << QStringLiteral("ToolButton");
}

// A button with the keyboard focus shows a frame that stands out from its colour.
void PanelLookTest::focusFrameShowsOnColouredButtons()
{
    QFETCH(QString, name);
    PanelFixture f;
    panel::Hv7Panel &w = f.start();
    auto *button = w.findChild<QPushButton *>(name);
    QVERIFY(button);
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    const QColor face = button->palette().color(QPalette::Button);
    // The frame runs 4 pixels inside the edge, above the caption.
    const int top = 3, bottom = 5;

    w.CommSel->setFocus(Qt::TabFocusReason);
    const QImage plain = button->grab().toImage();
    button->setFocus(Qt::TabFocusReason);
    QVERIFY(button->hasFocus());
    const QImage focused = button->grab().toImage();

    QVERIFY2(markedShare(plain, face, top, bottom) < 0.02,
             qPrintable(QString::number(markedShare(plain, face, top, bottom))));
    QVERIFY2(markedShare(focused, face, top, bottom) > 0.3,
             qPrintable(QString::number(markedShare(focused, face, top, bottom))));
}

// The picture has as many pixels as the screen shows for it: sharp when the desktop scales
// (the suite runs this once more at QT_SCALE_FACTOR=2).
void PanelLookTest::pictureIsDrawnAtTheScreensPixelRatio()
{
    PanelFixture f;
    panel::Hv7Panel &w = f.create();
    const qreal ratio = w.Image1->devicePixelRatioF();
    QCOMPARE(ratio, qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1")).toDouble());
    const QPixmap picture = w.Image1->pixmap();
    QCOMPARE(picture.devicePixelRatio(), ratio);
    QCOMPARE(picture.size(), w.Image1->size() * ratio);
    // Drawn over all of it: the far corner is the picture's grey, not left transparent.
    const QImage image = picture.toImage();
    QCOMPARE(image.pixelColor(image.width() - 1, image.height() - 1), QColor(0xC0, 0xC0, 0xC0));
}

void PanelLookTest::pictureFitsEveryScale_data()
{
    QTest::addColumn<qreal>("ratio");
    for (const qreal ratio : {1.0, 1.25, 1.5, 2.0, 2.5, 3.0, 4.0})
        QTest::addRow("%g", ratio) << ratio;
}

// Drawn at build time at a few scales, the picture still has the screen's pixels at any other
// one, and is all picture, none of it left blank by the scaling.
void PanelLookTest::pictureFitsEveryScale()
{
    QFETCH(qreal, ratio);
    PanelFixture f;
    f.create(); // registers the panel's resources
    const QSize size(80, 60);
    const QPixmap picture = panel::controlkinds::panelPicture(size, ratio);
    QVERIFY(!picture.isNull());
    QCOMPARE(picture.devicePixelRatio(), ratio);
    QCOMPARE(picture.size(), (QSizeF(size) * ratio).toSize());
    const QImage image = picture.toImage();
    for (const QPoint corner : {QPoint(0, 0), QPoint(image.width() - 1, image.height() - 1)})
        QCOMPARE(image.pixelColor(corner), QColor(0xC0, 0xC0, 0xC0));
}

// The window icon comes whole at each size a title bar or task switcher asks for.
void PanelLookTest::windowIconHasTheTitleBarSizes()
{
    PanelFixture f;
    const QIcon icon = f.create().windowIcon();
    QCOMPARE(icon.availableSizes(), (QList<QSize>{{16, 16}, {32, 32}, {48, 48}}));
    for (const QSize &size : icon.availableSizes()) {
        const QImage image = icon.pixmap(size, 1.0).toImage();
        QCOMPARE(image.size(), size);
        // Drawn, not blank: the middle of the icon is not transparent.
        QVERIFY(image.pixelColor(size.width() / 2, size.height() / 2).alpha() > 0);
    }
}

void PanelLookTest::drawingsStayInsideTheirFrames_data()
{
    QTest::addColumn<QString>("resource");
    QTest::newRow("picture") << QStringLiteral(HV_PANEL_RESOURCES "/picture.svg");
    QTest::newRow("icon") << QStringLiteral(HV_PANEL_RESOURCES "/icon.svg");
}

// Nothing of a drawing (the antenna's arcs, say) reaches beyond its own frame and is cut.
void PanelLookTest::drawingsStayInsideTheirFrames()
{
    QFETCH(QString, resource);
    QSvgRenderer svg(resource);
    QVERIFY(svg.isValid());
    const QRectF frame = svg.viewBoxF();
    const qreal margin = 20, scale = 8;
    svg.setViewBox(frame.adjusted(-margin, -margin, margin, margin));
    QImage image((svg.viewBoxF().size() * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    svg.render(&painter);
    painter.end();

    const QRect inside =
        QRectF(margin * scale, margin * scale, frame.width() * scale, frame.height() * scale)
            .toRect();
    QStringList outside;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (!inside.contains(x, y) && image.pixelColor(x, y).alpha() > 0)
                outside
                    << QStringLiteral("(%1, %2)").arg(x / scale - margin).arg(y / scale - margin);
    QVERIFY2(outside.isEmpty(), qPrintable(outside.mid(0, 10).join(QLatin1Char(' '))));
}

QTEST_MAIN(PanelLookTest)
#include "test_panel_look.moc"
