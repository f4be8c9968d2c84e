// SPDX-License-Identifier: MIT
#pragma once

#include "pctime/pcclock.h"

#include <memory>

// The PC's real clock: systemd-timedated on the system bus (else clock_settime) on Linux,
// SetLocalTime on Windows. Only the program builds it; nothing the tests link can.
std::unique_ptr<hv::pctime::PcClock> makeSystemClock();
