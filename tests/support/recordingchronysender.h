// SPDX-License-Identifier: MIT
#pragma once

#include "pctime/chronyfeed.h"

#include <vector>

namespace hv::test {

// Records every sample the code would send to chrony and answers each with `outcome`.
class RecordingChronySender : public pctime::ChronySender
{
public:
    struct Sample
    {
        QString path;
        std::chrono::system_clock::time_point tv;
        double offsetSeconds = 0;
    };

    pctime::SendOutcome send(const QString &path, std::chrono::system_clock::time_point tv,
                             double offsetSeconds) override
    {
        samples.push_back({path, tv, offsetSeconds});
        return outcome;
    }

    std::vector<Sample> samples;
    pctime::SendOutcome outcome; // success unless a test sets an error
};

} // namespace hv::test
