// SPDX-License-Identifier: MIT
#include "bytegrid.h"

#include <algorithm>

namespace hv::link {

void ByteGrid::push(const ReadStamp &read, int laterInRead)
{
    m_recent[m_next] = {read, laterInRead};
    m_next = (m_next + 1) % Capacity;
    m_count = std::min(m_count + 1, Capacity);
}

Instant ByteGrid::frameEnd(std::size_t length) const
{
    Instant earliest;
    const std::size_t held = std::min({length, m_count, Capacity});
    for (std::size_t back = 0; back < held; ++back) {
        const Byte &b = m_recent[(m_next + Capacity - 1 - back) % Capacity];
        // `back` bytes of the frame follow this one; the read had `later` of them in hand when it
        // returned, so at most the rest were still to come.
        const auto after = static_cast<int>(back) - b.later;
        const Instant bound = b.read.returned + b.read.byteTime * std::max(after, 0);
        if (back == 0 || bound.monotonic < earliest.monotonic)
            earliest = bound;
    }
    return earliest;
}

} // namespace hv::link
