// SPDX-License-Identifier: MIT
#include "recorders.h"

#include "common/localtime.h"

namespace hv::test {

void RecordingPcClock::stepBy(std::chrono::microseconds delta, Done done)
{
    ++asked;
    if (answersLater) {
        m_waiting.push_back({delta, std::move(done)});
        return;
    }
    done(make(delta));
}

bool RecordingPcClock::answer()
{
    if (m_waiting.empty())
        return false;
    Waiting step = std::move(m_waiting.front());
    m_waiting.pop_front();
    step.done(make(step.delta));
    return true;
}

Status RecordingPcClock::make(std::chrono::microseconds delta)
{
    if (!failure.isEmpty()) {
        ++refused;
        return Status::failure(failure);
    }
    steps.push_back(delta);
    if (pcNow)
        setTo.append(localText(
            pcNow() + std::chrono::duration_cast<std::chrono::system_clock::duration>(delta)));
    if (onStep)
        onStep(delta);
    return Status::success();
}

} // namespace hv::test
