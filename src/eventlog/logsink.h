// SPDX-License-Identifier: MIT
#pragma once

#include "common/status.h"

#include <QString>

namespace hv::eventlog {

// Where the log's lines go besides memory: the log file, or a recorder in tests.
class LogSink
{
public:
    virtual ~LogSink() = default;
    // One line, without its line end. A failure says what failed and with what file.
    virtual Status write(const QString &line) = 0;
};

} // namespace hv::eventlog
