// SPDX-License-Identifier: MIT
#include "panel/screenfit.h"

#include <algorithm>

namespace hv::panel {

ScreenFit fitToRoom(QSize canvas, QSize room, int barExtent, QSize smallest)
{
    room = room.expandedTo(smallest);
    ScreenFit fit;
    // A bar in one direction takes room in the other: settle both, twice at most.
    for (int pass = 0; pass < 2; ++pass) {
        fit.scrollsDown = canvas.height() + (fit.scrollsAcross ? barExtent : 0) > room.height();
        fit.scrollsAcross = canvas.width() + (fit.scrollsDown ? barExtent : 0) > room.width();
    }
    fit.area =
        QSize(std::min(canvas.width() + (fit.scrollsDown ? barExtent : 0), room.width()),
              std::min(canvas.height() + (fit.scrollsAcross ? barExtent : 0), room.height()));
    return fit;
}

QRect placeInside(QSize wanted, QSize smallest, QRect available, QMargins frame, QPoint centre)
{
    const QSize room = available.size().shrunkBy(frame);
    const QSize size = wanted.boundedTo(room).expandedTo(smallest);
    QRect outer(QPoint(0, 0), size.grownBy(frame));
    outer.moveCenter(centre);
    // Right and bottom edges first, then left and top: where the window is too large for the
    // area, its top left corner wins.
    if (outer.right() > available.right())
        outer.moveRight(available.right());
    if (outer.bottom() > available.bottom())
        outer.moveBottom(available.bottom());
    if (outer.left() < available.left())
        outer.moveLeft(available.left());
    if (outer.top() < available.top())
        outer.moveTop(available.top());
    return outer.marginsRemoved(frame);
}

} // namespace hv::panel
