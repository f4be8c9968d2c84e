// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <functional>

namespace hv::link {

// The serial driver's calls that low latency takes, each answering 0 or an errno value; the
// tests answer for drivers the machine does not have.
struct SerialDriverCalls
{
    // TIOCGSERIAL: whether ASYNC_LOW_LATENCY is set.
    std::function<int(int fd, bool &lowLatency)> readLowLatency;
    // TIOCGSERIAL, then TIOCSSERIAL with ASYNC_LOW_LATENCY added to what was read.
    std::function<int(int fd)> setLowLatency;
};
// The system's calls (Linux); elsewhere both answer ENOTTY.
SerialDriverCalls realSerialDriverCalls();

struct LowLatencyResult
{
    enum Outcome {
        Set,          // the driver now hands over received bytes at once
        AlreadySet,   // it did before we asked
        NotSupported, // ENOTTY, EINVAL or EPERM: a pseudo-terminal, a driver without the flag
        Failed,       // anything else; `error` says what
    };
    Outcome outcome = NotSupported;
    QString error; // "could not ask the driver for low latency: <the system's message>"
};

// Asks the driver of the open serial device `fd` to pass received bytes on without delay, so a
// time frame's last byte is stamped when it arrives (on a USB FTDI adapter the driver then sets
// its latency timer to 1 ms). Only a Failed outcome is worth a word to the user.
LowLatencyResult requestLowLatency(int fd,
                                   const SerialDriverCalls &calls = realSerialDriverCalls());

// For a USB serial adapter whose latency timer holds received bytes for more than 1 ms: what
// that costs and the one-line udev rule that sets it to 1 ms. Empty when `device` (links
// followed: /dev/serial/by-id/... is /dev/ttyUSB0) has no such timer, or it is 1 ms already.
// Reads <sysfsRoot>/bus/usb-serial/devices/<tty>/latency_timer. Always empty on Windows.
QString latencyTimerHint(const QString &device, const QString &sysfsRoot = QStringLiteral("/sys"));

} // namespace hv::link
