// SPDX-License-Identifier: MIT
#include "recorders.h"

#include "common/localtime.h"

namespace hv::test {

Status RecordingPcClock::stepBy(std::chrono::microseconds delta)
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
