// SPDX-License-Identifier: MIT
#include "pctime/offsetstatistics.h"

#include <QCoreApplication>

#include <cmath>

namespace hv::pctime {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("hv::pctime::OffsetStatistics", text);
}

} // namespace

QString signedMs(double ms)
{
    // Rounded to the three decimals printed before the zero test: -0.0004 becomes -0.0, which
    // compares equal to 0.0 and is replaced by positive zero, so "%+.3f" prints a plus sign.
    double rounded = std::round(ms * 1000.0) / 1000.0;
    if (rounded == 0.0)
        rounded = 0.0;
    return QString::asprintf("%+.3f ms", rounded);
}

QString pointCount(qsizetype count)
{
    return count == 1 ? tr("1 point") : tr("%1 points").arg(count);
}

// An empty `mismatch` means there is none. Otherwise it takes the place of "no confirmed frame" in
// an empty window, or follows the figures of the points measured before it.
QString statsText(const QString &window, const OffsetStats &stats, const QString &mismatch)
{
    // A mismatch is no offset: its frames are confirmed, but none is plotted.
    if (stats.count == 0)
        return mismatch.isEmpty() ? tr("%1: no confirmed frame").arg(window)
                                  : tr("%1: %2").arg(window, mismatch);
    // All seven texts go into one arg() call, which substitutes them in a single pass, so a "%1"
    // inside `window` would not be filled by a later value.
    const QString text =
        tr("%1, %2: last %3, mean %4, std dev %5, min %6, max %7")
            .arg(window, pointCount(qsizetype(stats.count)), signedMs(stats.lastMs),
                 signedMs(stats.meanMs), QString::asprintf("%.3f ms", stats.stdDevMs),
                 signedMs(stats.minMs), signedMs(stats.maxMs));
    return mismatch.isEmpty() ? text : tr("%1; since then %2").arg(text, mismatch);
}

QString mismatchText(const Measurement &frame, std::optional<int> clockZone)
{
    if (!frame.measured() || !frame.mismatch())
        return QString();
    const QString zones = zoneMismatch(*frame.at.offset, clockZone, frame.at.pcAtArrival);
    // Zones are tried first; only when they do not explain the offset is its plain size given.
    if (zones.isEmpty())
        return tr("the clock and the PC are %1 apart").arg(spanText(*frame.at.offset));
    return tr("the clock and the PC keep different zones (%1)").arg(zones);
}

} // namespace hv::pctime
