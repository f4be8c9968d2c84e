// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <optional>

namespace hv::pctime {

// Where within the second the clock's frames arrive at their earliest on the PC's monotonic
// clock, over the last minute. A frame can be held up on its way (a loaded PC, a busy adapter)
// but never come before its time, so the earliest arrivals mark the clock's second and a frame
// behind them was held up: its stamp no longer marks the second. A minimum, not a median: the
// median follows the stalls once most frames stall.
class EarliestArrival
{
public:
    // Further behind the earliest arrivals than this, a frame is late.
    static constexpr std::chrono::milliseconds LateBeyond{20};
    static constexpr std::chrono::seconds Window{60};
    // The earliest arrivals are known once this many frames of the last minute came within
    // LateBeyond of the earliest: the first frames may all have been held up, and two or
    // three of them alike would pass for the second's mark.
    static constexpr std::size_t Vouching = 4;
    // Frames come once a second; only a clock gone wrong sends more, and they are not kept.
    static constexpr std::size_t MostFrames = 600;
    // This many frames in a row, alike within LateBeyond and not among the earliest, mark a
    // new phase of the clock's second: the arrivals before them are dropped.
    static constexpr std::size_t NewPhase = 10;

    // Every time frame's arrival, in order, from the first: how far behind the earliest
    // arrivals of the last minute it came, round the second (zero for one of them), or empty
    // while they are not known yet.
    std::optional<std::chrono::microseconds> take(std::chrono::steady_clock::time_point arrived);

    static bool late(std::optional<std::chrono::microseconds> lateBy)
    {
        return lateBy && *lateBy > LateBeyond;
    }
    static bool onTime(std::optional<std::chrono::microseconds> lateBy)
    {
        return lateBy && *lateBy <= LateBeyond;
    }

private:
    std::optional<std::chrono::microseconds> judge(std::chrono::microseconds within) const;
    bool newPhase() const;

    struct Arrival
    {
        std::chrono::steady_clock::time_point at;
        std::chrono::microseconds withinSecond;
    };
    std::deque<Arrival> m_recent;
};

} // namespace hv::pctime
