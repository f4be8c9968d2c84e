// SPDX-License-Identifier: MIT
#include "offsethistory.h"

#include <algorithm>
#include <cmath>

namespace hv::pctime {

bool OffsetHistory::add(const OffsetPoint &point)
{
    // Equal arrival times are accepted; only a strictly earlier one is refused. stats() searches
    // by bisection and relies on this order.
    if (!m_points.empty() && point.arrived < m_points.back().arrived)
        return false;
    m_points.push_back(point);
    // Age is measured from the new point, not from the present, so old points remain while no
    // frames come. A point exactly 3600 s older goes; the new one always stays.
    const auto oldest = point.arrived - Span;
    while (!m_points.empty() && m_points.front().arrived <= oldest)
        m_points.pop_front();
    while (m_points.size() > MaxPoints)
        m_points.pop_front();
    return true;
}

void OffsetHistory::noteLate(std::chrono::steady_clock::time_point arrived)
{
    m_late.push_back(arrived);
    while (!m_late.empty() && m_late.front() <= arrived - Span)
        m_late.pop_front();
    while (m_late.size() > MaxPoints)
        m_late.pop_front();
}

std::size_t OffsetHistory::lateInLastHour(std::chrono::steady_clock::time_point now) const
{
    // Filtered against `now` again, because noteLate() drops old entries only when another late
    // frame comes.
    return std::size_t(std::count_if(m_late.begin(), m_late.end(),
                                     [now](auto t) { return t <= now && t > now - Span; }));
}

std::optional<OffsetPoint> OffsetHistory::last() const
{
    if (m_points.empty())
        return std::nullopt;
    return m_points.back();
}

OffsetStats OffsetHistory::stats(std::chrono::steady_clock::duration window,
                                 std::chrono::steady_clock::time_point now) const
{
    // Points are in arrival order: the window is a run at the end, up to `now`.
    const auto after = now - window;
    // Both searches use upper_bound, so the window excludes its start and includes its end: with
    // `now` at 100 s and a 60 s window, an arrival at 40 s is out and one at 100 s is in.
    auto end = std::upper_bound(m_points.begin(), m_points.end(), now,
                                [](std::chrono::steady_clock::time_point t, const OffsetPoint &p) {
                                    return t < p.arrived;
                                });
    // Searching only up to `end` keeps `begin` from passing it, so the count can't go negative; a
    // zero window gives an empty run.
    auto begin = std::upper_bound(m_points.begin(), end, after,
                                  [](std::chrono::steady_clock::time_point t,
                                     const OffsetPoint &p) { return t < p.arrived; });

    OffsetStats s;
    s.count = std::size_t(end - begin);
    if (s.count == 0)
        return s;
    s.lastMs = (end - 1)->pcMinusClockMs;
    // Seeded from a real point: starting at 0 would report a minimum of 0 for offsets that are all
    // positive.
    s.minMs = s.maxMs = begin->pcMinusClockMs;
    double sum = 0;
    for (auto p = begin; p != end; ++p) {
        sum += p->pcMinusClockMs;
        s.minMs = std::min(s.minMs, p->pcMinusClockMs);
        s.maxMs = std::max(s.maxMs, p->pcMinusClockMs);
    }
    s.meanMs = sum / double(s.count);
    // Two passes: offsets of a few ms on top of each other lose nothing to cancellation.
    double squares = 0;
    for (auto p = begin; p != end; ++p)
        squares += (p->pcMinusClockMs - s.meanMs) * (p->pcMinusClockMs - s.meanMs);
    // Offsets 1, 2 and 3 ms have mean 2 and squares summing to 2, so the result is sqrt(2 / 2) = 1
    // ms. A single point would divide by zero, hence the test.
    s.stdDevMs = s.count > 1 ? std::sqrt(squares / double(s.count - 1)) : 0.0;
    return s;
}

} // namespace hv::pctime
