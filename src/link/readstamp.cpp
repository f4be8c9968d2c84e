// SPDX-License-Identifier: MIT
#include "readstamp.h"

#include <QSerialPort>

#include <cmath>

namespace hv::link {

// Reads both clocks as one Instant, shifts such a pair by a span, and works out how long a byte
// occupies the line. Each result is a plain value, with no state kept between calls.
Instant Instant::now()
{
    // Back to back, steady first: the pair is as close to one moment as two readings get.
    const auto monotonic = std::chrono::steady_clock::now();
    const auto realtime = std::chrono::system_clock::now();
    return {monotonic, realtime};
}

Instant operator+(const Instant &at, std::chrono::nanoseconds span)
{
    // The system clock may tick more coarsely than a nanosecond, so its span needs an explicit
    // cast, which drops the remainder.
    return {at.monotonic + span,
            at.realtime + std::chrono::duration_cast<std::chrono::system_clock::duration>(span)};
}

bool operator==(const Instant &a, const Instant &b)
{
    return a.monotonic == b.monotonic && a.realtime == b.realtime;
}

std::chrono::nanoseconds byteTime(int baud, int dataBits, bool parity, int stopTenths)
{
    // Tenths keep 1.5 stop bits whole. For 9600 8N1 this is 10 * 9 + 10 = 100 tenths, giving
    // 1041667 ns; `baud` must not be 0.
    const double tenthsOfBits = 10.0 * (1 + dataBits + (parity ? 1 : 0)) + stopTenths;
    return std::chrono::nanoseconds(std::llround(tenthsOfBits * 1e8 / baud));
}

std::chrono::nanoseconds byteTime(const QSerialPort &port)
{
    const int stopTenths = port.stopBits() == QSerialPort::OneAndHalfStop ? 15
                           : port.stopBits() == QSerialPort::TwoStop      ? 20
                                                                          : 10;
    return byteTime(port.baudRate(), port.dataBits(), port.parity() != QSerialPort::NoParity,
                    stopTenths);
}

} // namespace hv::link
