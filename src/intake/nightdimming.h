// SPDX-License-Identifier: MIT
#pragma once

#include <QTime>

#include <cstdint>
#include <optional>

namespace hv::intake {

// The wall view's night: from `fromHour` until `untilHour` by the clock's time (across midnight
// when the first is the later) it draws at `level` percent of its brightness. The same hour
// twice makes the whole day night, for a room that is always dark; a level of 100 dims nothing.
struct NightDimming
{
    int level = 100;
    int fromHour = 0;
    int untilHour = 0;

    bool isNight(const QTime &clockTime) const;
    // The share of full brightness to draw at when the clock reads `clockTime`; without a time
    // only a night that lasts all day dims.
    double brightness(const std::optional<QTime> &clockTime) const;
};

// `rgb` (0xRRGGBB) at a share of its brightness, towards black.
std::uint32_t dimmed(std::uint32_t rgb, double brightness);

} // namespace hv::intake
