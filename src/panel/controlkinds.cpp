// SPDX-License-Identifier: MIT
#include "panel/controlkinds.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QGroupBox>
#include <QIcon>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStylePainter>

#include <algorithm>
#include <cmath>

namespace hv::panel::controlkinds {

namespace {

// Its focus frame is drawn in black: the style's own, in the selection colour, is lost on green,
// cyan, red and yellow.
class ColouredButton : public QPushButton
{
public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPushButton::paintEvent(event);
        if (!hasFocus())
            return;
        QPainter painter(this);
        painter.setPen(QPen(Qt::black, 2, Qt::DashLine));
        painter.drawRect(QRectF(rect()).adjusted(4, 4, -4, -4));
    }
};

} // namespace

bool WheelOnlyWithFocus::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Wheel || static_cast<QWidget *>(watched)->hasFocus())
        return false;
    QCoreApplication::sendEvent(m_area->viewport(), event);
    event->accept(); // scrolled or not, it goes no further
    return true;
}

void PopupList::showPopup()
{
    if (m_popupWidth > 0)
        view()->setMinimumWidth(m_popupWidth);
    QComboBox::showPopup();
}

void PortList::showPopup()
{
    if (m_before)
        m_before();
    PopupList::showPopup();
}

void PortList::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    option.currentText = option.currentText.section(QLatin1Char(' '), 0, 0);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

namespace {

// One of the pictures drawn at build time. Read as the PNG it is: left to find the format
// itself, Qt would first load each of its image plugins to ask whether it reads the file.
QPixmap drawnAtBuild(const QString &name, QSize size)
{
    QImageReader reader(
        QStringLiteral(":/horavane/%1-%2x%3.png").arg(name).arg(size.width()).arg(size.height()),
        "png");
    reader.setAutoDetectImageFormat(false);
    return QPixmap::fromImage(reader.read());
}

} // namespace

QPixmap panelPicture(QSize size, qreal pixelRatio)
{
    // Drawn at build time at 1x, 2x and 3x: the nearest that is not smaller, scaled down to the
    // screen's own ratio when it lies between.
    const int scale = std::clamp(static_cast<int>(std::ceil(pixelRatio - 0.01)), 1, 3);
    QPixmap pixmap = drawnAtBuild(QStringLiteral("picture"), size * scale);
    const QSize device = (QSizeF(size) * pixelRatio).toSize();
    if (!pixmap.isNull() && pixmap.size() != device)
        pixmap = pixmap.scaled(device, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    pixmap.setDevicePixelRatio(pixelRatio);
    return pixmap;
}

QIcon panelIcon()
{
    QIcon icon;
    for (const int side : {16, 32, 48})
        icon.addPixmap(drawnAtBuild(QStringLiteral("icon"), QSize(side, side)));
    return icon;
}

QLabel *label(QWidget *parent, const char *name, const QString &text, QRect rect,
              Qt::Alignment align)
{
    auto *l = make<QLabel>(parent, name, rect);
    l->setText(text);
    l->setAlignment(align);
    return l;
}

QPushButton *button(QWidget *parent, const char *name, const QString &text, const QString &tip,
                    QRect rect, const QColor &colour)
{
    auto *b = make<ColouredButton>(parent, name, rect);
    b->setText(text);
    b->setToolTip(tip);
    look::paint(b, QPalette::Button, colour);
    look::paint(b, QPalette::ButtonText, Qt::black);
    return b;
}

QCheckBox *checkBox(QWidget *parent, const char *name, const QString &text, QRect rect,
                    bool boxRight)
{
    auto *c = make<QCheckBox>(parent, name, rect);
    c->setText(text);
    if (boxRight)
        c->setLayoutDirection(Qt::RightToLeft);
    return c;
}

QLineEdit *textBox(QWidget *parent, const char *name, int maxLength, const QString &tip, QRect rect)
{
    auto *e = make<QLineEdit>(parent, name, rect);
    e->setMaxLength(maxLength);
    e->setToolTip(tip);
    return e;
}

QGroupBox *frame(QWidget *parent, const char *name, const QString &title, QRect twips)
{
    auto *g = make<QGroupBox>(
        parent, name,
        QRect(twips.x() / 15, twips.y() / 15, twips.width() / 15, twips.height() / 15));
    g->setTitle(title);
    return g;
}

QLabel *display(QWidget *parent, const char *name, QRect rect)
{
    auto *l = make<QLabel>(parent, name, rect);
    l->setTextFormat(Qt::PlainText); // the clock's values, never read as markup
    l->setAlignment(Qt::AlignCenter);
    l->setFrameStyle(QFrame::Box | QFrame::Plain);
    l->setLineWidth(1);
    l->setAutoFillBackground(true);
    look::paint(l, QPalette::Window, Qt::black);
    look::setDisplayLive(l, true);
    QFont f = parent->font();
    f.setPointSizeF(13.5);
    l->setFont(f);
    return l;
}

void labelUnseen(QComboBox *list)
{
    auto *caption = new QLabel(list->accessibleName(), list->parentWidget());
    caption->setObjectName(list->objectName() + QStringLiteral("Caption"));
    // Never drawn, so never measured: measuring would lay its text out before the window shows.
    caption->setBuddy(list);
    caption->hide();
}

} // namespace hv::panel::controlkinds
