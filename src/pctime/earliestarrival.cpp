// SPDX-License-Identifier: MIT
#include "earliestarrival.h"

#include <algorithm>
#include <vector>

namespace hv::pctime {

namespace {

using std::chrono::microseconds;

constexpr microseconds Second{1000000};

// How far `to` comes after `from` within the second, in [0, 1 s).
microseconds after(microseconds from, microseconds to)
{
    microseconds r = (to - from) % Second;
    if (r.count() < 0)
        r += Second;
    return r;
}

} // namespace

std::optional<microseconds> EarliestArrival::take(std::chrono::steady_clock::time_point arrived)
{
    while (!m_recent.empty() && arrived - m_recent.front().at >= Window)
        m_recent.pop_front();
    const microseconds within = after(
        microseconds(0), std::chrono::duration_cast<microseconds>(arrived.time_since_epoch()));
    m_recent.push_back({arrived, within});
    if (m_recent.size() > MostFrames)
        m_recent.pop_front();
    const std::optional<microseconds> lateBy = judge(within);
    if (onTime(lateBy) || !newPhase())
        return lateBy;
    // Random stalls never hold NewPhase frames in a row alike: the clock's second itself has
    // moved (its time changed by a fraction of a second), and the frames before say nothing.
    m_recent.erase(m_recent.begin(), m_recent.end() - std::ptrdiff_t(NewPhase));
    return judge(within);
}

bool EarliestArrival::newPhase() const
{
    if (m_recent.size() < NewPhase)
        return false;
    const microseconds newest = m_recent.back().withinSecond;
    microseconds low{0};
    microseconds high{0};
    for (auto a = m_recent.end() - std::ptrdiff_t(NewPhase); a != m_recent.end(); ++a) {
        // Either side of the newest, within half a second.
        const microseconds d = after(newest - Second / 2, a->withinSecond) - Second / 2;
        low = std::min(low, d);
        high = std::max(high, d);
    }
    return high - low <= microseconds(LateBeyond);
}

std::optional<microseconds> EarliestArrival::judge(microseconds within) const
{
    // Stalls spread the arrivals after the second's mark, never before it: the earliest
    // arrivals are those that Vouching arrivals join within LateBeyond, after the widest
    // stretch of the second without any.
    std::vector<microseconds> phases;
    phases.reserve(m_recent.size());
    for (const Arrival &a : m_recent)
        phases.push_back(a.withinSecond);
    std::sort(phases.begin(), phases.end());
    const std::size_t n = phases.size();
    const auto at = [&](std::size_t k) { return phases[k % n]; };
    std::optional<microseconds> earliest;
    microseconds widest{-1};
    std::size_t end =
        0; // one past the last arrival within LateBeyond of arrival k, round the second
    for (std::size_t k = 0; k < n; ++k) {
        end = std::max(end, k + 1);
        while (end < k + n && after(at(k), at(end)) <= microseconds(LateBeyond))
            ++end;
        const microseconds before = n == 1 ? Second : after(at(k + n - 1), at(k));
        if (end - k >= Vouching && before > widest) {
            widest = before;
            earliest = at(k);
        }
    }
    if (!earliest)
        return std::nullopt;
    return after(*earliest, within);
}

} // namespace hv::pctime
