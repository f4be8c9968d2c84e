// SPDX-License-Identifier: MIT
#pragma once

#include "pctime/pcclock.h"
#include "pctime/pcclock_time.h"

#include <QStringList>

#include <chrono>
#include <functional>
#include <vector>

namespace hv::test {

// Records the steps the panel asked of the PC's clock, and can refuse. With `pcNow` set, each
// step is also kept as where it puts the PC ("03-09-2025 14:07:05"), so a mismatch reads
// plainly; the recorder itself never moves anything.
class RecordingPcClock : public pctime::PcClock
{
public:
    Status stepBy(std::chrono::microseconds delta) override;

    std::vector<std::chrono::microseconds> steps; // one per step that succeeded
    QStringList setTo;                            // local date and time after each, when known
    QString failure;                              // when set, every step fails with it
    int refused = 0;                              // steps that failed
    std::function<std::chrono::system_clock::time_point()> pcNow;
    std::function<void(std::chrono::microseconds)> onStep; // a fake PC clock that moves
};

} // namespace hv::test
