#pragma once

#include "reports/pcclock.h"

#include <memory>

namespace hv::reports {

// The PC's clock on Windows: SetLocalTime, which applies the zone's rules itself.
std::unique_ptr<PcClock> makeWindowsClock();

} // namespace hv::reports
