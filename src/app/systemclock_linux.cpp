// SPDX-License-Identifier: MIT
#include "systemclock.h"

#include "pctime/timedated.h"

#include <cerrno>
#include <cstring>
#include <ctime>

namespace {

using std::chrono::duration_cast;
using std::chrono::nanoseconds;

// clock_settime(CLOCK_REALTIME): only used where timedated is not on the bus.
hv::Status setRealtime(std::chrono::system_clock::time_point utc)
{
    const auto since = duration_cast<nanoseconds>(utc.time_since_epoch());
    const auto seconds = std::chrono::floor<std::chrono::seconds>(since);
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(seconds.count());
    ts.tv_nsec = static_cast<long>((since - seconds).count());
    if (::clock_settime(CLOCK_REALTIME, &ts) != 0)
        return hv::Status::failure(QString::fromLocal8Bit(std::strerror(errno)));
    return hv::Status::success();
}

} // namespace

std::unique_ptr<hv::pctime::PcClock> makeSystemClock()
{
    return std::make_unique<hv::pctime::LinuxPcClock>([] { return QDBusConnection::systemBus(); },
                                                      &setRealtime);
}
