// SPDX-License-Identifier: MIT
#include "wire.h"

#include <QtGlobal>

#include <cctype>

namespace hv::wire {

namespace {

constexpr int kTimePayloadSize = 12;
constexpr int kDumpPayloadSize = 17;
constexpr int kDstHeaderSize = 5;
constexpr int kDstPartSize = 32;
constexpr int kDstParts = 3;

const QByteArray kTrailer = QByteArray::fromHex("FA85");

// The builders are fixtures: a wrong size is a mistake in the test, not a case to send.
void requireSize(const char *what, const QByteArray &payload, int size)
{
    if (payload.size() != size)
        qFatal("%s: %d bytes given, %d wanted", what, int(payload.size()), size);
}

QByteArray framed(char start, const QByteArray &payload, char end)
{
    return start + payload + end;
}

QByteArray command(const QByteArray &args, int code)
{
    return args + char(code) + kTrailer;
}

} // namespace

QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    out.reserve(qsizetype(values.size()));
    for (int v : values) {
        if (v < 0 || v > 0xFF)
            qFatal("bytes(): %d is no byte", v);
        out.append(char(v));
    }
    return out;
}

QByteArray fromHex(QByteArrayView text)
{
    QByteArray digits;
    for (char c : text) {
        if (c == ' ')
            continue;
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            qFatal("fromHex(\"%s\"): '%c' is no hex digit", text.toByteArray().constData(), c);
        digits.append(c);
    }
    if (digits.size() % 2 != 0)
        qFatal("fromHex(\"%s\"): odd number of hex digits", text.toByteArray().constData());
    return QByteArray::fromHex(digits);
}

QByteArray hex(const QByteArray &bytes)
{
    return bytes.toHex(' ').toUpper();
}

QByteArray timeFrame(const QByteArray &payload)
{
    requireSize("timeFrame()", payload, kTimePayloadSize);
    return framed(char(0xFF), payload, char(0xFE));
}

QByteArray timePayload(int second, int day, int month, int year, int hour, int minute,
                       int satellites)
{
    return bytes({0, 0, 0, 0, 0, second, day, month, year, hour, minute, satellites});
}

QByteArray timePayload(const QString &displayed)
{
    const auto n = [&](int at) { return displayed.mid(at, 2).toInt(); };
    return timePayload(n(15), n(3), n(0), n(6), n(9), n(12), 8);
}

QByteArray dumpFrame(const QByteArray &payload)
{
    requireSize("dumpFrame()", payload, kDumpPayloadSize);
    return framed(char(0xFD), payload, char(0xFC));
}

QByteArray dstUpload(const QByteArray &header, const QByteArray &table)
{
    requireSize("dstUpload() header", header, kDstHeaderSize);
    requireSize("dstUpload() table", table, kDstParts * kDstPartSize);
    QByteArray upload = command(header, 21);
    for (int part = 0; part < kDstParts; ++part)
        upload += command(table.mid(part * kDstPartSize, kDstPartSize), 22 + part);
    return upload;
}

QByteArray dstFileText(const QList<QByteArray> &lines, QByteArrayView lineEnd, bool endLast)
{
    if (lines.isEmpty())
        return {};
    QByteArray text = lines.join(lineEnd.toByteArray());
    if (endLast)
        text += lineEnd.toByteArray();
    return text;
}

QByteArray dstFileText(const QStringList &lines, QByteArrayView lineEnd, bool endLast)
{
    QList<QByteArray> latin1;
    latin1.reserve(lines.size());
    for (const QString &line : lines)
        latin1 << line.toLatin1();
    return dstFileText(latin1, lineEnd, endLast);
}

} // namespace hv::wire
