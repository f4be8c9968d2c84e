// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace hv::config {

// A frame of hours, minutes and seconds typed as "HHMMSS" (set time, resync time): fields
// capped at 23, 59, 59, negatives raised to 0. Empty unless the text is exactly 6 characters.
QByteArray typedTimeFrame(std::uint8_t code, const QString &text);

// The set-time frame for a typed "HHMMSS": fields capped at 23, 59, 59, negatives raised to
// 0. Empty when the text is not exactly 6 characters (then nothing is written).
QByteArray setTimeFrame(const QString &text);

// The set-date frame for a typed "MMDDYY", fitted to the calendar and sent day first.
// Empty when the text is not exactly 6 characters.
QByteArray setDateFrame(const QString &text);

} // namespace hv::config
