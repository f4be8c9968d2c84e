// SPDX-License-Identifier: MIT
#include "readerpriority.h"

#include <cerrno>

namespace hv::link {

// Windows has no SCHED_FIFO: the reader raises its own thread (see linereader_windows.cpp).
SchedulerCalls realSchedulerCalls()
{
    return {[](long long, int) { return ENOSYS; }, [] { return 0LL; },
            [](long long) { return ENOSYS; }};
}

} // namespace hv::link
