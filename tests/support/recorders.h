// SPDX-License-Identifier: MIT
#pragma once

#include "pctime/pcclock.h"
#include "pctime/pcclock_time.h"

#include <QStringList>

#include <chrono>
#include <deque>
#include <functional>
#include <vector>

namespace hv::test {

// Records the steps the panel asked of the PC's clock, and can refuse. With `pcNow` set, each
// step is also kept as where it puts the PC ("03-09-2025 14:07:05"), so a mismatch reads
// plainly; the recorder itself never moves anything. It answers at once, as SetLocalTime does,
// unless `answersLater` is set: then each step waits, as one with a slow time service does,
// until answer() gives it its outcome.
class RecordingPcClock : public pctime::PcClock
{
public:
    void stepBy(std::chrono::microseconds delta, Done done) override;

    // Ends the oldest step still waiting: with `failure` when it is set, else made. False when
    // none waits.
    bool answer();
    std::size_t waiting() const { return m_waiting.size(); }

    std::vector<std::chrono::microseconds> steps; // one per step that succeeded
    QStringList setTo;                            // local date and time after each, when known
    QString failure;                              // when set, every step fails with it
    int refused = 0;                              // steps that failed
    int asked = 0;                                // steps started, whatever became of them
    bool answersLater = false;
    std::function<std::chrono::system_clock::time_point()> pcNow;
    std::function<void(std::chrono::microseconds)> onStep; // a fake PC clock that moves

private:
    Status make(std::chrono::microseconds delta);

    struct Waiting
    {
        std::chrono::microseconds delta;
        Done done;
    };
    std::deque<Waiting> m_waiting;
};

} // namespace hv::test
