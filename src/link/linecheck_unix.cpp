// SPDX-License-Identifier: MIT
#include "linecheck.h"

#include <poll.h>

namespace hv::link {

LineState lineState(PortHandle handle)
{
    pollfd fd{};
    fd.fd = handle;
    fd.events = POLLIN;
    if (::poll(&fd, 1, 0) != 1)
        return LineState::Open;
    if ((fd.revents & POLLHUP) != 0)
        return LineState::HungUp;
    if ((fd.revents & (POLLERR | POLLNVAL)) != 0)
        return LineState::Failed;
    return LineState::Open;
}

} // namespace hv::link
