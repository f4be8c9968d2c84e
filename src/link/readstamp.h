// SPDX-License-Identifier: MIT
#pragma once

#include <QMetaType>

#include <chrono>

class QSerialPort;

namespace hv::link {

// One moment on both of the PC's clocks, read together: the steady one to measure intervals by,
// the real-time one for what the PC's clock said then.
struct Instant
{
    std::chrono::steady_clock::time_point monotonic{};
    std::chrono::system_clock::time_point realtime{};

    static Instant now();
};

// Both clocks move on by the same span: they run at one rate, only a step of the PC's clock
// parts them.
Instant operator+(const Instant &at, std::chrono::nanoseconds span);
bool operator==(const Instant &a, const Instant &b);

// How long one byte takes on a serial line: a start bit, the data bits, a parity bit if any,
// the stop bits (1.5 given as 15 tenths), at `baud` bits a second.
std::chrono::nanoseconds byteTime(int baud, int dataBits, bool parity, int stopTenths);
// The same for `port` as it is set.
std::chrono::nanoseconds byteTime(const QSerialPort &port);
// The clock's line: 9600 baud, 8 data bits, no parity, one stop bit; ten bits a byte.
inline const std::chrono::nanoseconds ClockLineByteTime = byteTime(9600, 8, false, 10);

// What the link knows of one read from the line: the instant the read returned, and how long
// a byte takes on that line (which turns a byte count into time).
struct ReadStamp
{
    Instant returned;
    std::chrono::nanoseconds byteTime = ClockLineByteTime;
};

} // namespace hv::link

Q_DECLARE_METATYPE(hv::link::ReadStamp)
