// SPDX-License-Identifier: MIT
#pragma once

#include "common/status.h"
#include "link/receivewindow.h"
#include "reports/timereport.h"

#include <QDate>

#include <chrono>
#include <functional>
#include <optional>

namespace hv::reports {

class PcClock;

// A time frame carries no checksum, so one damaged byte could name any time. A frame is
// trusted only when the frame received about a second before it read exactly one second less.
class FrameConfirmation
{
public:
    // How far from one second apart two frames may arrive and still confirm each other.
    static constexpr std::chrono::milliseconds Tolerance{500};

    // Takes every time frame as it arrives; true when its predecessor confirms it.
    bool confirm(const link::TimePayload &payload, std::chrono::steady_clock::time_point arrived);

private:
    std::optional<qint64> m_previous; // seconds since an arbitrary day, when the frame had a value
    std::chrono::steady_clock::time_point m_previousArrived{};
};

// The frame's date and time as seconds counted from an arbitrary day; empty when its fields
// name no date or no time of day.
std::optional<qint64> frameSeconds(const link::TimePayload &payload);

// One due update of the PC's clock from a confirmed frame that was true at `asOf`. A frame
// dated before `earliest` (a receiver without a fix, a week-number rollover) is refused with one
// failure and nothing is set. Otherwise the time is set unless the frame reads 00:00:00, then
// the date. Each failure goes to `report` as it happens, so a box holds up the next step.
void updatePcClock(PcClock &clock, const ClockReport &frame,
                   std::chrono::steady_clock::time_point asOf, const QDate &earliest,
                   const std::function<void(const Status &)> &report);

// The two steps on their own. A frame whose fields name no time of day (or no calendar day) is
// refused, naming what it held; the PC is not touched.
Status setPcTime(PcClock &clock, const ClockReport &frame,
                 std::chrono::steady_clock::time_point asOf);
Status setPcDate(PcClock &clock, const ClockReport &frame);

} // namespace hv::reports
