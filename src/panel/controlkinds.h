// SPDX-License-Identifier: MIT
// The kinds of control the window is built from, and the helpers that make them; shared by the
// files that build the window.
#pragma once

#include "panel/appearance.h"

#include <QComboBox>
#include <QObject>
#include <QPixmap>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <utility>

class QCheckBox;
class QGroupBox;
class QIcon;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;

namespace hv::panel {

// Links each focusable control to the one built before it, so the tab order is the build order.
class TabChain
{
public:
    template<typename W> W *operator()(W *w)
    {
        if (m_last)
            QWidget::setTabOrder(m_last, w);
        m_last = w;
        return w;
    }

private:
    QWidget *m_last = nullptr;
};

namespace controlkinds {

// A list or check box that the wheel merely passes over changes nothing: unless it has the
// keyboard focus, the wheel scrolls the window instead.
class WheelOnlyWithFocus : public QObject
{
public:
    WheelOnlyWithFocus(QScrollArea *area, QObject *parent)
        : QObject(parent)
        , m_area(area)
    {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QScrollArea *m_area;
};

// A list whose open pop-up may be wider than the closed box. The pop-up takes the width as it
// opens: asking for the pop-up any earlier builds it, a start-up cost for a list never opened.
class PopupList : public QComboBox
{
public:
    using QComboBox::QComboBox;
    void setPopupWidth(int width) { m_popupWidth = width; }
    void showPopup() override;

private:
    int m_popupWidth = 0;
};

// The port list: each row names the device its port leads to ("Com3 — ttyUSB0 (FT232R USB
// UART)"), read anew each time the list opens, as adapters come and go; the closed box shows the
// port alone, which is what its width holds.
class PortList : public PopupList
{
public:
    using PopupList::PopupList;
    void setBeforeOpening(std::function<void()> before) { m_before = std::move(before); }
    void showPopup() override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    std::function<void()> m_before;
};

// The picture of the clock, as many pixels as the screen shows for it, so it stays sharp when
// the desktop scales.
QPixmap panelPicture(QSize size, qreal pixelRatio);

// The window icon at the sizes title bars and task switchers show.
QIcon panelIcon();

template<typename W> W *make(QWidget *parent, const char *name, QRect rect)
{
    auto *w = new W(parent);
    w->setObjectName(QLatin1String(name));
    w->setGeometry(rect);
    return w;
}

QLabel *label(QWidget *parent, const char *name, const QString &text, QRect rect,
              Qt::Alignment align = Qt::AlignRight | Qt::AlignVCenter);

// A button in one of the panel's colours, with a focus frame that shows on it.
QPushButton *button(QWidget *parent, const char *name, const QString &text, const QString &tip,
                    QRect rect, const QColor &colour = look::Green);

QCheckBox *checkBox(QWidget *parent, const char *name, const QString &text, QRect rect,
                    bool boxRight);

template<typename List = QComboBox>
List *list(QWidget *parent, const char *name, const QString &accessible, const QStringList &rows,
           QRect rect)
{
    auto *c = make<List>(parent, name, rect);
    c->setAccessibleName(accessible);
    c->addItems(rows);
    c->setCurrentIndex(-1);
    c->setMaxVisibleItems(16);
    return c;
}

QLineEdit *textBox(QWidget *parent, const char *name, int maxLength, const QString &tip,
                   QRect rect);

// Frames are placed by their twips rectangles, 15 twips to a pixel.
QGroupBox *frame(QWidget *parent, const char *name, const QString &title, QRect twips);

// One of the two black displays of the clock's values.
QLabel *display(QWidget *parent, const char *name, QRect rect);

// A caption for a list that has none on screen: a hidden label carrying the list's accessible
// name, which screen readers find through the label relation Qt gives a label's buddy.
void labelUnseen(QComboBox *list);

} // namespace controlkinds
} // namespace hv::panel
