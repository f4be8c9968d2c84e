// SPDX-License-Identifier: MIT
#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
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

// Where a window opens inside `available`, the screen's free area, its `frame` (title bar and
// borders) around it: at the size it wants where there is room, else as large as the room,
// never smaller than `smallest`; centred on `centre`, then moved inside the area, its top left
// corner last so that a window larger than the screen still shows its title bar. The window's
// own geometry, without the frame.
QRect placeInside(QSize wanted, QSize smallest, QRect available, QMargins frame, QPoint centre);

} // namespace hv::panel
