// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <functional>

namespace hv::link {

// What scheduling the thread that reads the line got. Real-time makes it run the moment a read
// returns, whatever else the machine does; without it everything works, with later stamps
// when the machine is busy.
struct ReaderPriority
{
    enum class Kind {
        Normal, // `why` says why not real-time
        Asking, // normal until rtkit answers
        Direct, // the process was allowed to set it itself
        Rtkit,  // rtkit set it on the process's behalf
    };
    Kind kind = Kind::Normal;
    QString policy; // "SCHED_FIFO 10", when real-time
    QString why;

    bool realtime() const { return kind == Kind::Direct || kind == Kind::Rtkit; }
    // "real-time, SCHED_FIFO 10 (allowed to this program)", "normal: ...".
    QString text() const;
};

// The SCHED_FIFO priority asked for: above every normal thread, below the kernel's interrupt
// threads (50) that bring the bytes in.
constexpr int ReaderLevel = 10;

// The system's scheduling calls, each answering 0 or an errno value; tests answer for them.
struct SchedulerCalls
{
    // SCHED_FIFO at `level` for thread `tid` (its children start normal again).
    std::function<int(long long tid, int level)> setFifo;
    // RLIMIT_RTPRIO's soft limit: the highest level the process may set without CAP_SYS_NICE.
    std::function<long long()> rtprioLimit;
    // Sets RLIMIT_RTTIME, both limits, to `usec`: rtkit serves only processes that cap the CPU
    // time a real-time thread may take without blocking.
    std::function<int(long long usec)> limitRtTime;
};
// The system's own (Linux); elsewhere every call answers ENOSYS.
SchedulerCalls realSchedulerCalls();

// SCHED_FIFO for thread `tid` where the process may set it: with CAP_SYS_NICE at ReaderLevel,
// under RLIMIT_RTPRIO (a service unit's LimitRTPRIO=) at most that limit. Normal, with the
// reason, where it may not.
ReaderPriority makeRealtimeDirectly(long long tid,
                                    const SchedulerCalls &calls = realSchedulerCalls());

} // namespace hv::link
