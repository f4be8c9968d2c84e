#pragma once

#include <array>
#include <chrono>
#include <cstdint>

namespace hv::link {

using TimePayload = std::array<std::uint8_t, 12>;
using DumpPayload = std::array<std::uint8_t, 17>;

// The last 19 received bytes and the one-slot hand-over of detected frames to the timer tick.
// Positions in comments count from 1, as the clock's documentation does; arrays count from 0.
class Receiver
{
public:
    enum class Frame { None, Time, Dump };

    // Shifts one byte in and runs both frame tests. `now` is when the byte arrived; a time
    // frame's end marker is stamped with it so the PC clock can be set without lag.
    Frame push(std::uint8_t byte, std::chrono::steady_clock::time_point now);

    std::array<std::uint8_t, 19> RxWindow{};
    TimePayload TimeData{};
    DumpPayload DumpData{};
    std::uint8_t TimeFlag = 0;
    std::uint8_t DumpFlag = 0;
    // When the end marker of the frame now in TimeData arrived.
    std::chrono::steady_clock::time_point timeArrived{};
};

} // namespace hv::link
