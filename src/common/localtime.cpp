// SPDX-License-Identifier: MIT
#include "common/localtime.h"

#include <QDateTime>

namespace hv {

namespace {

qint64 toEpochMsecs(std::chrono::system_clock::time_point t)
{
    // Floor, not truncation, so times before 1970 still land on the right local second.
    return std::chrono::floor<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

} // namespace

QString localText(std::chrono::system_clock::time_point t)
{
    return QDateTime::fromMSecsSinceEpoch(toEpochMsecs(t), Qt::LocalTime)
        .toString(QStringLiteral("MM-dd-yyyy HH:mm:ss"));
}

QDate localDate(std::chrono::system_clock::time_point t)
{
    return QDateTime::fromMSecsSinceEpoch(toEpochMsecs(t), Qt::LocalTime).date();
}

} // namespace hv
