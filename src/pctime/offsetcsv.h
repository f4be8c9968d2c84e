// SPDX-License-Identifier: MIT
#pragma once

#include "common/status.h"
#include "pctime/offsethistory.h"

#include <QByteArray>
#include <QString>

namespace hv::pctime {

// The history's points as CSV (RFC 4180, CRLF line ends): the header line, then one row per
// point, oldest first. Times are UTC, ISO 8601 to the microsecond.
QByteArray offsetCsv(const OffsetHistory &history);

// Writes the history's CSV to `path`, whole or not at all: a file that was there stays as it was
// unless the new one is complete. The system's words on failure.
Status writeOffsetCsv(const OffsetHistory &history, const QString &path);

} // namespace hv::pctime
