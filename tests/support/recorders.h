// SPDX-License-Identifier: MIT
#pragma once

#include "reports/pcclock.h"

#include <QStringList>

#include <chrono>
#include <vector>

namespace hv::test {

// Records what the panel asked of the PC's clock, and can refuse. Values are kept as text
// ("14:07:05", "03-09-2025") so a mismatch reads plainly.
class RecordingPcClock : public reports::PcClock
{
public:
    Status setTime(const QTime &time, std::chrono::steady_clock::time_point asOf) override;
    Status setDate(const QDate &date) override;

    QStringList times;
    std::vector<std::chrono::steady_clock::time_point> timesAsOf;
    QStringList dates;
    QString timeFailure; // when set, setTime fails with it
    QString dateFailure; // when set, setDate fails with it
};

} // namespace hv::test
