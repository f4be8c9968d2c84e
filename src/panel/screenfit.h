// SPDX-License-Identifier: MIT
#pragma once

#include <QSize>

namespace hv::panel {

// How much of the window's scrolled area a screen has room for.
struct ScreenFit
{
    QSize area;                 // the scroll area's size: the canvas's, or less where room is short
    bool scrollsAcross = false; // a horizontal scroll bar shows
    bool scrollsDown = false;   // a vertical scroll bar shows
};

// The scroll area's size for a canvas of `canvas` in `room` (what the screen leaves the window,
// less anything outside the scroll area). Where the canvas fits it is shown whole and nothing
// scrolls; where it does not, the area takes all the room there is and a scroll bar, `barExtent`
// wide, stands beside the canvas in the direction that still fits, so one bar never forces the
// other. The area never shrinks below `smallest`.
ScreenFit fitToRoom(QSize canvas, QSize room, int barExtent, QSize smallest = QSize(160, 120));

} // namespace hv::panel
