#pragma once

#include "reports/pcclock.h"

#include <QStringList>

#include <chrono>
#include <vector>

namespace hv::test {

// Records what the panel asked of the PC's clock, and can refuse.
class RecordingPcClock : public reports::PcClock
{
public:
    Status setTime(const QString &hhmmss, std::chrono::steady_clock::time_point asOf) override;
    Status setDate(const QString &mmddyyyy) override;

    QStringList times;
    std::vector<std::chrono::steady_clock::time_point> timesAsOf;
    QStringList dates;
    QString timeFailure; // when set, setTime fails with it
    QString dateFailure; // when set, setDate fails with it
};

} // namespace hv::test
