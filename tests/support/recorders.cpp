// SPDX-License-Identifier: MIT
#include "recorders.h"

namespace hv::test {

Status RecordingPcClock::setTime(const QTime &time, std::chrono::steady_clock::time_point asOf)
{
    if (!timeFailure.isEmpty())
        return Status::failure(timeFailure);
    times.append(time.toString(QStringLiteral("HH:mm:ss")));
    timesAsOf.push_back(asOf);
    return Status::success();
}

Status RecordingPcClock::setDate(const QDate &date)
{
    if (!dateFailure.isEmpty())
        return Status::failure(dateFailure);
    dates.append(date.toString(QStringLiteral("MM-dd-yyyy")));
    return Status::success();
}

} // namespace hv::test
