// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>
#include <QPalette>

class QLabel;
class QWidget;

// The panel's colours, in one place.
namespace hv::panel::look {

inline const QColor Grey(0xC0, 0xC0, 0xC0);
inline const QColor Green(0x00, 0xC0, 0x00);
inline const QColor Cyan(0x00, 0xFF, 0xFF);
inline const QColor Red(0xFF, 0x40, 0x40);
inline const QColor Yellow(0xFF, 0xFF, 0x00);
// The frame of a box whose typed value will not go out as typed: at least 3:1 against the
// panel's grey and the box's white.
inline const QColor Attention(0xB0, 0x40, 0x00);
// The question bar: a pale yellow that sets a question apart from the panel's grey, black text
// on it.
inline const QColor QuestionBack(0xFF, 0xF2, 0xB8);
// Digits of a display whose clock has gone quiet: still readable on black, plainly not live.
inline const QColor StaleGrey(0x90, 0x90, 0x90);

// Every colour the panel's widgets draw with, in every state: the panel looks the same whatever
// the desktop's theme (a dark theme would otherwise put light text on the panel's grey).
QPalette panelPalette();
// The same colours for what the window does not own: combo box pop-ups, tool tips, message boxes.
void useForApplication();

void paint(QWidget *w, QPalette::ColorRole role, const QColor &colour);

// A display's digits: yellow while the clock reports, grey once it has gone quiet.
void setDisplayLive(QLabel *display, bool live);
// A readout on the panel's grey: black while the clock reports, a darker grey after.
inline const QColor DimText(0x58, 0x58, 0x58);
void setReadoutLive(QWidget *readout, bool live);

} // namespace hv::panel::look
