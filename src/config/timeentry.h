// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

namespace hv::config {

// What SEND makes of a typed time or date: the frame, what it carries, and each typed value it
// changes on the way out. One fit yields all of them, so a note can never disagree with the bytes.
struct TypedEntry
{
    QByteArray frame;            // empty: the text is not 6 characters and nothing is sent
    std::array<int, 3> values{}; // the frame's values in frame order; all 0 without a frame
    QString sent;                // "23:59:59" or "12 January 2026"; empty without a frame
    QStringList changes;         // "hours 25 read as 23", one for each value changed, as typed
    QString note;                // the box's hint; empty when the text goes out as typed
};

// A typed "HHMMSS" for SEND next to the time box: fields capped at 23, 59, 59, negatives
// raised to 0, sent as hours, minutes, seconds.
TypedEntry typedTime(const QString &text);
// A typed "MMDDYY" for SEND next to the date box: fitted to the calendar of 2020 to 2099, sent
// day first.
TypedEntry typedDate(const QString &text);

// A frame of hours, minutes and seconds typed as "HHMMSS" (set time, resync time), fitted as
// typedTime() fits them. Empty unless the text is exactly 6 characters.
QByteArray typedTimeFrame(std::uint8_t code, const QString &text);

// The set-time frame for a typed "HHMMSS": typedTime(text).frame.
QByteArray setTimeFrame(const QString &text);

// The set-date frame for a typed "MMDDYY": typedDate(text).frame.
QByteArray setDateFrame(const QString &text);

} // namespace hv::config
