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

} // namespace hv::panel
