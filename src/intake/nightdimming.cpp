// SPDX-License-Identifier: MIT
#include "intake/nightdimming.h"

#include <algorithm>
#include <cmath>

namespace hv::intake {

// Tells from the clock's hour whether it is night, and turns that into a share of full brightness,
// the kind of factor dimmed() scales a colour by.
bool NightDimming::isNight(const QTime &clockTime) const
{
    if (fromHour == untilHour)
        return true;
    const int h = clockTime.hour();
    if (fromHour < untilHour)
        return h >= fromHour && h < untilHour;
    // Across midnight either test is enough: from 22 until 6, hour 23 passes the first and hour 5
    // the second.
    return h >= fromHour || h < untilHour;
}

double NightDimming::brightness(const std::optional<QTime> &clockTime) const
{
    const bool night = fromHour == untilHour || (clockTime && isNight(*clockTime));
    return night ? std::clamp(level, 0, 100) / 100.0 : 1.0;
}

std::uint32_t dimmed(std::uint32_t rgb, double brightness)
{
    const double share = std::clamp(brightness, 0.0, 1.0);
    std::uint32_t out = 0;
    for (const int shift : {16, 8, 0}) {
        const double c = static_cast<double>((rgb >> shift) & 0xFF) * share;
        // With the share at most 1, a rounded channel stays within 0xFF and cannot spill into its
        // neighbour.
        out |= static_cast<std::uint32_t>(std::lround(c)) << shift;
    }
    return out;
}

} // namespace hv::intake
