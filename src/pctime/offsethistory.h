// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <optional>

namespace hv::pctime {

// What was done with a measured offset.
enum class OffsetUse {
    Measured, // only measured
    Stepped,  // the panel stepped the PC's clock on this frame
    Fed,      // sent to chrony
};

// One confirmed frame's offset.
struct OffsetPoint
{
    // When the frame's last byte arrived, on the steady clock: windows and order are taken on
    // it, since stepping the PC's clock moves the two times below.
    std::chrono::steady_clock::time_point arrived;
    std::chrono::system_clock::time_point pcTime;    // the PC's clock at that instant
    std::chrono::system_clock::time_point clockTime; // what the clock said it was, as UTC
    // The PC minus the clock, as chronyc says it (positive: the PC is ahead), line delay
    // included.
    double pcMinusClockMs = 0;
    OffsetUse use = OffsetUse::Measured;
};

// last / mean / standard deviation / min / max of the PC minus the clock over a window; all 0
// when `count` is 0.
struct OffsetStats
{
    std::size_t count = 0;
    double lastMs = 0;
    double meanMs = 0;
    double stdDevMs = 0; // sample standard deviation (n - 1); 0 for a single point
    double minMs = 0;
    double maxMs = 0;
};

// The offsets of the last hour, one point per confirmed frame, oldest first. Bounded twice: a
// point leaves when it is an hour old, and the oldest leave when more than MaxPoints would be
// kept (frames arrive once a second; only a clock gone wrong sends more), so memory never
// exceeds MaxPoints points however the frames come.
class OffsetHistory
{
public:
    static constexpr std::chrono::seconds Span{3600};
    static constexpr std::size_t MaxPoints = 4000;

    // Adds a point; drops those an hour older than it and any beyond MaxPoints. A point that
    // arrived before the newest one kept is refused (false): the order is the steady clock's.
    bool add(const OffsetPoint &point);
    void clear()
    {
        m_points.clear();
        m_late.clear();
    }
    // A frame that came later than usual within the second: not measured, only counted.
    void noteLate(std::chrono::steady_clock::time_point arrived);
    // The late frames that arrived within the hour before `now`.
    std::size_t lateInLastHour(std::chrono::steady_clock::time_point now) const;
    // Says what was done with the newest point after all (the PC was stepped on it).
    void markLast(OffsetUse use)
    {
        if (!m_points.empty())
            m_points.back().use = use;
    }

    const std::deque<OffsetPoint> &points() const { return m_points; }
    std::optional<OffsetPoint> last() const;

    // Over the points that arrived within `window` before `now` (steady clock).
    OffsetStats stats(std::chrono::steady_clock::duration window,
                      std::chrono::steady_clock::time_point now) const;
    OffsetStats lastMinute(std::chrono::steady_clock::time_point now) const
    {
        return stats(std::chrono::minutes(1), now);
    }
    OffsetStats lastHour(std::chrono::steady_clock::time_point now) const
    {
        return stats(Span, now);
    }

private:
    std::deque<OffsetPoint> m_points;
    std::deque<std::chrono::steady_clock::time_point> m_late; // bounded like the points
};

} // namespace hv::pctime
