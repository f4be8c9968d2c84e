// SPDX-License-Identifier: MIT
#pragma once

#include "readerpriority.h"

#include <QDBusConnection>

#include <chrono>

namespace hv::link {

// Asks rtkit (org.freedesktop.RealtimeKit1 on the system bus) to make thread `tid` of this
// process SCHED_FIFO, as desktops let the programs of a user's session do: at ReaderLevel, or
// the most rtkit grants if that is less. Caps RLIMIT_RTTIME first, as rtkit demands. Blocks
// until rtkit answers or `timeout` passes: call it off the window's thread.
ReaderPriority askRtkit(long long tid, const QDBusConnection &bus,
                        const SchedulerCalls &calls = realSchedulerCalls(),
                        std::chrono::milliseconds timeout = std::chrono::seconds(2));

} // namespace hv::link
