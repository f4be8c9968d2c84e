// SPDX-License-Identifier: MIT
#include "pcupdatecountdown.h"

#include <limits>

namespace hv::pctime {

std::optional<bool> pcUpdateCountdown(std::int16_t &counter, std::int16_t rate)
{
    if (counter == std::numeric_limits<std::int16_t>::min())
        return std::nullopt;
    counter = static_cast<std::int16_t>(counter - 1);
    // Only the step from 1 to 0 reloads: a counter or rate of 0 counts on down to -32768 without
    // coming due.
    if (counter != 0)
        return false;
    counter = rate;
    return true;
}

} // namespace hv::pctime
