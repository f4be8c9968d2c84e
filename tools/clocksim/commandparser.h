// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

namespace hv::clocksim {

// One command as it came off the wire: its code and argument bytes, trailer stripped.
struct Command
{
    std::uint8_t code = 0;
    QByteArray args;
    bool gnss = false; // code 27 carrying a receiver message ("@@" .. CR LF) in args
    QByteArray raw;    // the frame's bytes, trailer included
};

// What the parser found: a command, or bytes that make no command.
struct ParseEvent
{
    enum Kind { CommandFrame, Unparsable };
    Kind kind = Unparsable;
    Command command;
    QByteArray bytes; // the unparsable bytes (for a command: same as command.raw)
    QString reason;
};

// Cuts the panel's byte stream into commands at each FA 85, the only frame boundary there is.
class CommandParser
{
public:
    // Returns the events completed by these bytes, in stream order.
    std::vector<ParseEvent> feed(const QByteArray &bytes);
    // Bytes received since the last frame end.
    QByteArray pending() const { return m_buffer; }
    void reset() { m_buffer.clear(); }

private:
    bool insideReceiverMessage() const;
    void cut(std::vector<ParseEvent> &events);

    QByteArray m_buffer;
};

} // namespace hv::clocksim
