// SPDX-License-Identifier: MIT
#include "pctime/offsetcsv.h"

#include <QDateTime>
#include <QSaveFile>

namespace hv::pctime {

namespace {

// ISO 8601 in UTC to the microsecond: "2025-03-09T14:07:05.000250Z".
QByteArray isoMicroseconds(std::chrono::system_clock::time_point t)
{
    using namespace std::chrono;
    // floor, not a truncating cast, keeps the fraction non-negative before 1970 as well: -0.25 s
    // becomes second -1 plus 750000 us.
    const auto us = floor<microseconds>(t.time_since_epoch());
    const auto whole = floor<seconds>(us);
    const QDateTime at = QDateTime::fromSecsSinceEpoch(whole.count(), Qt::UTC);
    // The fraction is padded on the left, since 250 us has to read ".000250"; unpadded, ".250"
    // would mean 250 ms.
    return at.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toLatin1() + '.' +
           QByteArray::number(qlonglong((us - whole).count())).rightJustified(6, '0') + 'Z';
}

// "stepped", "fed" or "measured", as the CSV writes it.
const char *offsetUseName(OffsetUse use)
{
    switch (use) {
    case OffsetUse::Stepped:
        return "stepped";
    case OffsetUse::Fed:
        return "fed";
    case OffsetUse::Measured:
        break;
    }
    return "measured";
}

} // namespace

QByteArray offsetCsv(const OffsetHistory &history)
{
    QByteArray out("pc_time_utc,clock_time_utc,pc_minus_clock_ms,action\r\n");
    // A reservation, not a limit: two 27-character times, three commas and CRLF take 59 bytes,
    // which leaves 13 of the 72 for offset and action. Longer rows just make the array grow.
    out.reserve(qsizetype(history.points().size() * 72 + 64));
    for (const OffsetPoint &p : history.points()) {
        out += isoMicroseconds(p.pcTime) + ',' + isoMicroseconds(p.clockTime) + ',' +
               QByteArray::number(p.pcMinusClockMs, 'f', 3) + ',' + offsetUseName(p.use) + "\r\n";
    }
    return out;
}

Status writeOffsetCsv(const OffsetHistory &history, const QString &path)
{
    QSaveFile file(path);
    const QByteArray csv = offsetCsv(history);
    // The order matters: commit() alone puts the new file in place, and it is reached only after a
    // full write. On an earlier failure QSaveFile discards its temporary file when it goes out of
    // scope.
    if (!file.open(QIODevice::WriteOnly) || file.write(csv) != csv.size() || !file.commit())
        return Status::failure(file.errorString());
    return Status::success();
}

} // namespace hv::pctime
