// SPDX-License-Identifier: MIT
#pragma once

#include "eventlog/logsink.h"

#include <QStringList>

namespace hv::test {

// Keeps every line the log hands over; fails each write with `failure` while it is set.
class RecordingLogSink : public eventlog::LogSink
{
public:
    Status write(const QString &line) override
    {
        ++attempts;
        if (!failure.isEmpty())
            return Status::failure(failure);
        lines << line;
        return Status::success();
    }

    QStringList lines;
    QString failure;
    int attempts = 0;
};

} // namespace hv::test
