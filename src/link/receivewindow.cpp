// SPDX-License-Identifier: MIT
#include "receivewindow.h"

#include <algorithm>

namespace hv::link {

namespace {
constexpr std::uint8_t TimeStart = 0xFF;
constexpr std::uint8_t TimeEnd = 0xFE;
constexpr std::uint8_t DumpStart = 0xFD;
constexpr std::uint8_t DumpEnd = 0xFC;

// Array indices of the window positions the tests look at (position p is index p - 1).
constexpr std::size_t Newest = DumpFrameLength - 1;                    // position 19
constexpr std::size_t TimeStartAt = DumpFrameLength - TimeFrameLength; // position 6
constexpr std::size_t DumpStartAt = 0;                                 // position 1
static_assert(TimeStartAt == 5);
} // namespace

ReceiveWindow::Frame ReceiveWindow::push(std::uint8_t byte, const ReadStamp &read, int laterInRead)
{
    m_grid.push(read, laterInRead);
    std::rotate(RxWindow.begin(), RxWindow.begin() + 1, RxWindow.end());
    RxWindow[Newest] = byte;

    // Both tests run on every byte; they cannot both match since they need different end markers.
    Frame found = Frame::None;
    if (RxWindow[TimeStartAt] == TimeStart && RxWindow[Newest] == TimeEnd) {
        std::copy_n(RxWindow.begin() + TimeStartAt + 1, TimeData.size(), TimeData.begin());
        TimeFlag = 1;
        timeArrived = m_grid.frameEnd(TimeFrameLength);
        found = Frame::Time;
    }
    if (RxWindow[DumpStartAt] == DumpStart && RxWindow[Newest] == DumpEnd) {
        std::copy_n(RxWindow.begin() + DumpStartAt + 1, DumpData.size(), DumpData.begin());
        DumpFlag = 1;
        found = Frame::Dump;
    }
    return found;
}

} // namespace hv::link
