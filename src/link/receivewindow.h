// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <chrono>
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

// The last 19 received bytes and the one-slot hand-over of detected frames to the timer tick.
// Positions in comments count from 1, as the clock's documentation does; arrays count from 0.
class ReceiveWindow
{
public:
    enum class Frame { None, Time, Dump };

    // Shifts one byte in and runs both frame tests. `now` is when the byte arrived; a time
    // frame's end marker is stamped with it so the PC clock can be set without lag.
    Frame push(std::uint8_t byte, std::chrono::steady_clock::time_point now);

    // As long as the longer frame, so both frames' markers can be tested in it.
    std::array<std::uint8_t, DumpFrameLength> RxWindow{};
    TimePayload TimeData{};
    DumpPayload DumpData{};
    std::uint8_t TimeFlag = 0;
    std::uint8_t DumpFlag = 0;
    // When the end marker of the frame now in TimeData arrived.
    std::chrono::steady_clock::time_point timeArrived{};
};

} // namespace hv::link
