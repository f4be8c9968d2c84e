// SPDX-License-Identifier: MIT
#include "readerpriority.h"

#include <cerrno>
#include <sched.h>
#include <sys/resource.h>

namespace hv::link {

// Wraps the system's scheduling and limit calls as three functions, so that errno is read right
// where a call fails and callers get plain values. Off Linux the limit of 0 also keeps
// makeRealtimeDirectly() from trying a second time.
SchedulerCalls realSchedulerCalls()
{
#if defined(__linux__)
    return {[](long long tid, int level) {
                sched_param param{};
                param.sched_priority = level;
                // Linux schedules threads one by one: the id is the thread's, not the process's.
                return ::sched_setscheduler(static_cast<pid_t>(tid),
                                            SCHED_FIFO | SCHED_RESET_ON_FORK, &param) == 0
                           ? 0
                           : errno;
            },
            [] {
                rlimit limit{};
                if (::getrlimit(RLIMIT_RTPRIO, &limit) != 0)
                    return 0LL;
                // RLIM_INFINITY does not fit a signed count, so it becomes 99, the highest
                // SCHED_FIFO priority on Linux.
                return limit.rlim_cur == RLIM_INFINITY ? 99LL
                                                       : static_cast<long long>(limit.rlim_cur);
            },
            [](long long usec) {
                // Only ever lowered: a cap already tighter stays.
                rlimit limit{};
                if (::getrlimit(RLIMIT_RTTIME, &limit) != 0)
                    return errno;
                const auto cap = static_cast<rlim_t>(usec);
                // The hard limit goes first because the soft one may not exceed it. With `usec`
                // 200000, an unlimited pair becomes 200000 for both, while a soft limit of 50000
                // stays as it is.
                if (limit.rlim_max == RLIM_INFINITY || limit.rlim_max > cap)
                    limit.rlim_max = cap;
                if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > limit.rlim_max)
                    limit.rlim_cur = limit.rlim_max;
                return ::setrlimit(RLIMIT_RTTIME, &limit) == 0 ? 0 : errno;
            }};
#else
    return {[](long long, int) { return ENOSYS; }, [] { return 0LL; },
            [](long long) { return ENOSYS; }};
#endif
}

} // namespace hv::link
