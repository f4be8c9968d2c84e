#pragma once

#include "common/status.h"
#include "reports/timereport.h"

#include <chrono>

namespace hv::reports {

class PcClock;

// Sets the PC's time of day from a time frame that was true at `asOf`. A frame whose fields
// name no time of day is refused, naming what it held; the PC is not touched.
Status setPcTime(PcClock &clock, const ClockReport &report,
                 std::chrono::steady_clock::time_point asOf);
// Sets the PC's date from a time frame; a frame naming no calendar day is refused the same way.
Status setPcDate(PcClock &clock, const ClockReport &report);

} // namespace hv::reports
