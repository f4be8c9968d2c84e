// SPDX-License-Identifier: MIT
#include "usualarrival.h"

#include <algorithm>
#include <vector>

namespace hv::pctime {

namespace {

using std::chrono::microseconds;

constexpr microseconds Second{1000000};

// `d` brought by whole seconds into [low, low + 1 s).
microseconds wrapFrom(microseconds d, microseconds low)
{
    microseconds r = (d - low) % Second;
    if (r.count() < 0)
        r += Second;
    return r + low;
}

} // namespace

std::optional<microseconds> UsualArrival::take(std::chrono::steady_clock::time_point arrived)
{
    while (!m_recent.empty() && arrived - m_recent.front().at >= Window)
        m_recent.pop_front();

    const microseconds within = wrapFrom(
        std::chrono::duration_cast<microseconds>(arrived.time_since_epoch()), microseconds(0));
    std::optional<microseconds> lateBy;
    if (m_recent.size() >= FewestFrames) {
        // Unwrapped around the newest, so arrivals either side of a whole second stay together.
        const microseconds around = m_recent.back().withinSecond;
        std::vector<microseconds> values;
        values.reserve(m_recent.size());
        for (const Arrival &a : m_recent)
            values.push_back(around + wrapFrom(a.withinSecond - around, -Second / 2));
        const auto middle = values.begin() + std::ptrdiff_t(values.size() / 2);
        std::nth_element(values.begin(), middle, values.end());
        microseconds median = *middle;
        if (values.size() % 2 == 0)
            median = (median + *std::max_element(values.begin(), middle)) / 2;
        // A frame is never much early, so most of the second counts as late: a frame held up
        // by 600 ms is late, not 400 ms early.
        lateBy = wrapFrom(within - median, -Second / 4);
    }

    m_recent.push_back({arrived, within});
    if (m_recent.size() > MostFrames)
        m_recent.pop_front();
    return lateBy;
}

} // namespace hv::pctime
