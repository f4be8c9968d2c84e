// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>

namespace hv::pctime {

// The countdown to the next PC-clock update, one step per time frame the window takes:
// decrements `counter`; at 0 reloads it from `rate` (the Update Period) and returns true (an
// update is due). Returns nullopt, leaving `counter` alone, when it would go below -32768.
std::optional<bool> pcUpdateCountdown(std::int16_t &counter, std::int16_t rate);

} // namespace hv::pctime
