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
// Digits of a display whose clock has gone quiet: still readable on black, plainly not live.
inline const QColor StaleGrey(0x90, 0x90, 0x90);

void paint(QWidget *w, QPalette::ColorRole role, const QColor &colour);

// A display's digits: yellow while the clock reports, grey once it has gone quiet.
void setDisplayLive(QLabel *display, bool live);

} // namespace hv::panel::look
