// SPDX-License-Identifier: MIT
#pragma once

#include "pctime/offsethistory.h"
#include "pctime/pcclockupdate.h"

#include <QString>

#include <optional>

namespace hv::pctime {

// "+0.412 ms"; a value that rounds to zero is "+0.000 ms", never "-0.000 ms".
QString signedMs(double ms);
// "1 point", "60 points".
QString pointCount(qsizetype count);

// A window's statistics in words: "Last minute, 60 points: last +0.412 ms, ..."; during a
// mismatch, what it is.
QString statsText(const QString &window, const OffsetStats &stats,
                  const QString &mismatch = QString());
// A measured frame's mismatch in words: "the clock and the PC keep different zones (the clock is
// set to UTC-05:00, the PC keeps UTC)"; empty when it measured an offset.
QString mismatchText(const Measurement &frame, std::optional<int> clockZone);

} // namespace hv::pctime
