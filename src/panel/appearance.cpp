// SPDX-License-Identifier: MIT
#include "panel/appearance.h"

#include <QApplication>
#include <QLabel>
#include <QPixmapCache>
#include <QToolTip>

namespace hv::panel::look {

QPalette panelPalette()
{
    // Qt's own light colours, the panel's grey behind, and each text kept at a contrast of at
    // least 4.5:1 against what it is drawn on: selections a darker blue, placeholders and
    // disabled texts a dark grey.
    const QColor face(0xEF, 0xEF, 0xEF);
    QPalette p;
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool disabled = group == QPalette::Disabled;
        const QColor text = disabled ? QColor(0x4A, 0x4A, 0x4A) : QColor(Qt::black);
        p.setColor(group, QPalette::Window, Grey);
        p.setColor(group, QPalette::WindowText, text);
        p.setColor(group, QPalette::Base, disabled ? face : QColor(Qt::white));
        p.setColor(group, QPalette::AlternateBase, QColor(0xF7, 0xF7, 0xF7));
        p.setColor(group, QPalette::Text, text);
        p.setColor(group, QPalette::PlaceholderText, QColor(0x6A, 0x6A, 0x6A));
        p.setColor(group, QPalette::Button, face);
        p.setColor(group, QPalette::ButtonText, text);
        p.setColor(group, QPalette::BrightText, Qt::white);
        p.setColor(group, QPalette::Light, Qt::white);
        p.setColor(group, QPalette::Midlight, QColor(0xCA, 0xCA, 0xCA));
        p.setColor(group, QPalette::Mid, QColor(0xB8, 0xB8, 0xB8));
        p.setColor(group, QPalette::Dark, QColor(0x9F, 0x9F, 0x9F));
        p.setColor(group, QPalette::Shadow, QColor(0x76, 0x76, 0x76));
        p.setColor(group, QPalette::Highlight,
                   disabled ? QColor(0x6A, 0x6A, 0x6A) : QColor(0x2A, 0x6F, 0xB0));
        p.setColor(group, QPalette::HighlightedText, Qt::white);
        p.setColor(group, QPalette::Link, QColor(0x00, 0x00, 0xFF));
        p.setColor(group, QPalette::LinkVisited, QColor(0x80, 0x00, 0x80));
        p.setColor(group, QPalette::ToolTipBase, QColor(0xFF, 0xFF, 0xDC));
        p.setColor(group, QPalette::ToolTipText, Qt::black);
    }
    return p;
}

void useForApplication()
{
    // Before the window is built: Fusion gives a combo box's pop-up the application's menu
    // colours when the pop-up is made.
    QApplication::setPalette(panelPalette());
    QToolTip::setPalette(panelPalette());
    // The style keeps each control's drawing for the next paint, one per size, colour and state:
    // over half a megabyte for this window, whose controls are redrawn only when they change.
    // Drawn afresh instead.
    QPixmapCache::setCacheLimit(0);
}

void paint(QWidget *w, QPalette::ColorRole role, const QColor &colour)
{
    QPalette p = w->palette();
    p.setColor(role, colour);
    w->setPalette(p);
}

void setDisplayLive(QLabel *display, bool live)
{
    paint(display, QPalette::WindowText, live ? Yellow : StaleGrey);
}

void setReadoutLive(QWidget *readout, bool live)
{
    paint(readout, QPalette::ButtonText, live ? QColor(Qt::black) : DimText);
}

} // namespace hv::panel::look
