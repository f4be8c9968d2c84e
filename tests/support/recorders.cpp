#include "recorders.h"

namespace hv::test {

Status RecordingPcClock::setTime(const QString &hhmmss, std::chrono::steady_clock::time_point asOf)
{
    if (!timeFailure.isEmpty())
        return Status::failure(timeFailure);
    times.append(hhmmss);
    timesAsOf.push_back(asOf);
    return Status::success();
}

Status RecordingPcClock::setDate(const QString &mmddyyyy)
{
    if (!dateFailure.isEmpty())
        return Status::failure(dateFailure);
    dates.append(mmddyyyy);
    return Status::success();
}

} // namespace hv::test
