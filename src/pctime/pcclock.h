// SPDX-License-Identifier: MIT
#pragma once

#include "common/status.h"

#include <chrono>

namespace hv::pctime {

// The seam to the PC's own clock. It takes one relative step: what the clock's frame means for
// the PC is worked out before anything reaches it, from one reading of the PC's clock.
class PcClock
{
public:
    virtual ~PcClock() = default;

    // Moves the PC's clock by `delta` from whatever it reads when the step is made, so the time
    // spent before it acts (a password prompt, say) does not make it late. Date and time of day
    // move together: there is never a moment with one set and the other not.
    virtual Status stepBy(std::chrono::microseconds delta) = 0;
};

} // namespace hv::pctime
