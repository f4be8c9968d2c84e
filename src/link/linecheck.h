// SPDX-License-Identifier: MIT
#pragma once

#include <QSerialPort>

#include <utility>

namespace hv::link {

// What QSerialPort::handle() gives, whose own name is private: a descriptor on Unix, a HANDLE
// on Windows.
using PortHandle = decltype(std::declval<const QSerialPort &>().handle());

// What the system says about an open line, beyond the error code QSerialPort gives.
enum class LineState {
    Open,    // no hang-up and no error on the descriptor
    HungUp,  // the device or the far end of the line went away
    Failed,  // the descriptor reports an error or is no longer valid
    Unknown, // the platform cannot tell without reading
};

// The line's state now, without waiting.
LineState lineState(PortHandle handle);

// What an error QSerialPort reports on an open port means for the link.
enum class ErrorMeaning {
    NotReading,  // not about receiving (a write, a setting): nothing to do here
    NothingRead, // a read found no bytes, e.g. another reader took them: clear it, read on
    HungUp,      // the device hung up: close the port
    Lost,        // the port failed: close it and give QSerialPort's words
};

// A read that returns no bytes makes QSerialPort report whatever errno held from an earlier
// call, so only the line's own state, or Qt's ResourceError, tells a real loss.
inline ErrorMeaning meaningOf(QSerialPort::SerialPortError error, LineState state)
{
    if (error != QSerialPort::ResourceError && error != QSerialPort::ReadError)
        return ErrorMeaning::NotReading;
    if (state == LineState::HungUp)
        return ErrorMeaning::HungUp;
    if (error == QSerialPort::ResourceError || state != LineState::Open)
        return ErrorMeaning::Lost;
    return ErrorMeaning::NothingRead;
}

} // namespace hv::link
