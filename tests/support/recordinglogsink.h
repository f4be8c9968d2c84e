// SPDX-License-Identifier: MIT
#pragma once

#include "eventlog/logsink.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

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

// Where no log file can be: a file stands where its folder should be.
struct BlockedLogFolder
{
    BlockedLogFolder()
    {
        QFile blocker(folder());
        made = dir.isValid() && blocker.open(QIODevice::WriteOnly);
    }
    QString folder() const { return dir.filePath(QStringLiteral("horavane3")); }
    QString file() const { return folder() + QStringLiteral("/events.log"); }

    QTemporaryDir dir;
    bool made = false;
};

} // namespace hv::test
