// SPDX-License-Identifier: MIT
#include "linecheck.h"

namespace hv::link {

// A handle cannot be asked without reading from it; Qt reports a removed device as
// ResourceError and a failed read as ReadError, both real there.
LineState lineState(PortHandle handle)
{
    Q_UNUSED(handle);
    return LineState::Unknown;
}

} // namespace hv::link
