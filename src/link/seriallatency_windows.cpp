// SPDX-License-Identifier: MIT
#include "seriallatency.h"

#include <cerrno>

namespace hv::link {

// Windows has no file descriptors for its ports and no sysfs; the FTDI driver's latency timer
// is set in the Device Manager there.
SerialDriverCalls realSerialDriverCalls()
{
    return {[](int, bool &) { return ENOTTY; }, [](int) { return ENOTTY; }};
}

QString latencyTimerHint(const QString &, const QString &)
{
    return {};
}

} // namespace hv::link
