// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <optional>

namespace hv::pctime {

// Where within the second the clock's frames usually arrive on the PC's monotonic clock: the
// median of the last minute. A frame that comes well after that was held up on its way (a
// loaded PC, a busy adapter), and its stamp no longer marks the clock's second.
class UsualArrival
{
public:
    // Later than usual by more than this, a frame is late.
    static constexpr std::chrono::milliseconds LateBeyond{20};
    static constexpr std::chrono::seconds Window{60};
    // Fewer frames in the last minute say nothing usual yet.
    static constexpr std::size_t FewestFrames = 5;
    // Frames come once a second; only a clock gone wrong sends more, and they are not kept.
    static constexpr std::size_t MostFrames = 600;

    // Every time frame's arrival, in order: how much later than usual it came (negative:
    // earlier), or empty while the last minute holds too few frames to say.
    std::optional<std::chrono::microseconds> take(std::chrono::steady_clock::time_point arrived);

    static bool late(std::optional<std::chrono::microseconds> lateBy)
    {
        return lateBy && *lateBy > LateBeyond;
    }

private:
    struct Arrival
    {
        std::chrono::steady_clock::time_point at;
        std::chrono::microseconds withinSecond;
    };
    std::deque<Arrival> m_recent;
};

} // namespace hv::pctime
