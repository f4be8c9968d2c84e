// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QStringList>

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

// Bytes as the wire carries them, written the way a test reads best. Qt only: the panel's tests
// and the simulator's tests both build on it, and it takes no side.
namespace hv::wire {

// bytes({0x01, 0xFA, 0x85}); every value must lie in 0..255.
QByteArray bytes(std::initializer_list<int> values);
// The bytes of a std::array<std::uint8_t, N>, as the simulator keeps its payloads.
template<std::size_t N> QByteArray bytes(const std::array<std::uint8_t, N> &values)
{
    return QByteArray(reinterpret_cast<const char *>(values.data()), qsizetype(N));
}

// fromHex("01 FA 85"): hex digits, either case, two to a byte; spaces may stand anywhere.
// Anything else, or an odd number of digits, stops the test: a typo must not become data.
QByteArray fromHex(QByteArrayView text);
// "01 FA 85": upper case, one space between bytes; empty for no bytes.
QByteArray hex(const QByteArray &bytes);

// FF, the 12-byte payload, FE.
QByteArray timeFrame(const QByteArray &payload);
// A time frame's payload: five unused zeros, then seconds, day, month, year (two digits),
// hours, minutes and satellites in view.
QByteArray timePayload(int second, int day, int month, int year, int hour, int minute,
                       int satellites);
// The same from "MM-DD-YY HH:MM:SS", as the clock's display reads it, with 8 satellites.
QByteArray timePayload(const QString &displayed);
// FD, the 17-byte payload, FC.
QByteArray dumpFrame(const QByteArray &payload);

// The whole DST table upload: code 21 with the five header bytes (already in wire order), then
// codes 22, 23 and 24 with 32 table bytes each, every frame ended by FA 85 (113 bytes).
QByteArray dstUpload(const QByteArray &header, const QByteArray &table);

// The text of a DST date file: the lines joined by lineEnd, and lineEnd after the last line too
// unless endLast is false. No lines: no text.
QByteArray dstFileText(const QList<QByteArray> &lines, QByteArrayView lineEnd = "\r\n",
                       bool endLast = true);
// The same for lines typed as text; each line is written in Latin-1.
QByteArray dstFileText(const QStringList &lines, QByteArrayView lineEnd = "\r\n",
                       bool endLast = true);

} // namespace hv::wire
