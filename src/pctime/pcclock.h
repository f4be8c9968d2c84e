// SPDX-License-Identifier: MIT
#pragma once

#include "common/status.h"

#include <chrono>
#include <functional>

namespace hv::pctime {

// The seam to the PC's own clock. It takes one relative step: what the clock's frame means for
// the PC is worked out before anything reaches it, from one reading of the PC's clock.
class PcClock
{
public:
    // The outcome of one step, given once.
    using Done = std::function<void(const Status &)>;

    virtual ~PcClock() = default;

    // Starts moving the PC's clock by `delta` from whatever it reads when the step is made, so
    // the time spent before it acts (a password prompt, say) does not make it late. Date and
    // time of day move together: there is never a moment with one set and the other not.
    // Returns at once: nothing waits for the platform. `done` is called once, on the calling
    // thread: before stepBy returns where the platform answers at once, else from the event
    // loop when the time service answers or its time is up. A clock destroyed first never
    // calls it.
    virtual void stepBy(std::chrono::microseconds delta, Done done) = 0;
};

} // namespace hv::pctime
