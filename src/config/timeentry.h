#pragma once

#include <QByteArray>
#include <QString>

namespace hv::config {

// The set-time frame for a typed "HHMMSS": fields capped at 23, 59, 59, negatives raised to
// 0. Empty when the text is not exactly 6 characters (then nothing is written).
QByteArray setTimeFrame(const QString &text);

// The set-date frame for a typed "MMDDYY", fitted to the calendar and sent day first.
// Empty when the text is not exactly 6 characters.
QByteArray setDateFrame(const QString &text);

} // namespace hv::config
