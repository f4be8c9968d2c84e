// SPDX-License-Identifier: MIT
#pragma once

#include "readstamp.h"

#include <array>
#include <cstddef>

namespace hv::link {

// Where a frame's last byte arrived, worked out from the reads that brought the frame. A read
// that returns holding byte k of an N-byte frame shows that byte k had arrived by then; the
// clock sends a frame's bytes back to back, so byte N arrives no later than that read's stamp
// plus N - k byte times. The frame's end is the earliest of these bounds over all its reads: a
// reader woken late for the last byte is put right by the reads before it.
class ByteGrid
{
public:
    // The longest frame it can place: the settings dump's.
    static constexpr std::size_t Capacity = 19;

    // One received byte, in arrival order: the read that brought it, and how many bytes that
    // read brought after it.
    void push(const ReadStamp &read, int laterInRead);
    // The end of the frame of `length` bytes (at most Capacity) whose last byte came last.
    Instant frameEnd(std::size_t length) const;

private:
    struct Byte
    {
        ReadStamp read;
        int later = 0;
    };
    std::array<Byte, Capacity> m_recent{}; // a ring; m_next is where the next byte goes
    std::size_t m_next = 0;
    std::size_t m_count = 0; // bytes held, up to Capacity
};

} // namespace hv::link
