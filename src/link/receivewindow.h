// SPDX-License-Identifier: MIT
#pragma once

#include "bytegrid.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace hv::link {

// The two report frames: a start marker, the payload, an end marker. No length field, no
// checksum: the markers' positions are all there is to find them by.
constexpr std::size_t TimeFrameLength = 14;
constexpr std::size_t DumpFrameLength = 19;
using TimePayload = std::array<std::uint8_t, TimeFrameLength - 2>;
using DumpPayload = std::array<std::uint8_t, DumpFrameLength - 2>;
static_assert(std::tuple_size_v<TimePayload> == 12 && std::tuple_size_v<DumpPayload> == 17);
static_assert(DumpFrameLength <= ByteGrid::Capacity);

// The last 19 received bytes and the one-slot hand-over of detected frames to the timer tick.
// Positions in comments count from 1, as the clock's documentation does; arrays count from 0.
class ReceiveWindow
{
public:
    enum class Frame { None, Time, Dump };

    // Shifts one byte in and runs both frame tests. `read` is the read that brought the byte and
    // `laterInRead` how many bytes it brought after this one: a time frame's end is placed from
    // the reads of all its bytes, so the PC clock can be set without lag.
    Frame push(std::uint8_t byte, const ReadStamp &read, int laterInRead = 0);

    // As long as the longer frame, so both frames' markers can be tested in it.
    std::array<std::uint8_t, DumpFrameLength> RxWindow{};
    TimePayload TimeData{};
    DumpPayload DumpData{};
    std::uint8_t TimeFlag = 0;
    std::uint8_t DumpFlag = 0;
    // When the end marker of the frame now in TimeData arrived.
    Instant timeArrived{};

private:
    ByteGrid m_grid;
};

} // namespace hv::link
