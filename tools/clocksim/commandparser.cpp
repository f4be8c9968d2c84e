// SPDX-License-Identifier: MIT
#include "commandparser.h"

#include "protocol.h"

namespace hv::clocksim {

namespace {

// No command is longer than a DST part; beyond kMaxPending bytes without a frame end the
// bytes are noise. What is kept still holds a whole command that may be arriving.
constexpr int kLongestCommand = kDstPartBytes + kCommandOverhead;
static_assert(kLongestCommand == 35 && kGnssLongestMessage + kCommandOverhead < kLongestCommand);
constexpr int kMaxPending = 128;
constexpr int kKeepAfterOverflow = 40;
static_assert(kLongestCommand <= kKeepAfterOverflow && kKeepAfterOverflow < kMaxPending);

// Length of a receiver message, "@@" to LF, for the letters the panel sends; 0 if unknown.
int knownMessageLength(char first, char second)
{
    if (first == 'S' && (second == 'c' || second == 't' || second == 'm'))
        return kGnssShortestMessage;
    if (first == 'G' && second == 'b')
        return kGnssLongestMessage;
    return 0;
}

ParseEvent unparsable(const QByteArray &bytes, const QString &reason)
{
    ParseEvent e;
    e.kind = ParseEvent::Unparsable;
    e.bytes = bytes;
    e.reason = reason;
    return e;
}

} // namespace

std::vector<ParseEvent> CommandParser::feed(const QByteArray &bytes)
{
    std::vector<ParseEvent> events;
    for (char c : bytes) {
        m_buffer.append(c);
        const int n = int(m_buffer.size());
        if (n >= 2 && std::uint8_t(m_buffer[n - 2]) == kTrailerFirst &&
            std::uint8_t(m_buffer[n - 1]) == kTrailerSecond && !insideReceiverMessage()) {
            cut(events);
            m_buffer.clear();
        } else if (n > kMaxPending) {
            const int drop = n - kKeepAfterOverflow;
            events.push_back(unparsable(m_buffer.left(drop), QStringLiteral("no frame end")));
            m_buffer.remove(0, drop);
        }
    }
    return events;
}

// A receiver message may hold FA 85 in its payload: an FA 85 that falls short of the end of a
// message begun with "@@" and known letters does not end the frame.
bool CommandParser::insideReceiverMessage() const
{
    const int at = int(m_buffer.indexOf("@@"));
    if (at < 0 || at + 3 >= m_buffer.size())
        return false;
    const int length = knownMessageLength(m_buffer[at + 2], m_buffer[at + 3]);
    if (length == 0)
        return false;
    const int frameEnd = at + length + kCommandOverhead; // message, code 27, FA 85
    return m_buffer.size() < frameEnd;
}

void CommandParser::cut(std::vector<ParseEvent> &events)
{
    const QByteArray &b = m_buffer;
    const int n = int(b.size());
    if (n < 3) {
        events.push_back(unparsable(b, QStringLiteral("trailer without a code")));
        return;
    }
    const auto code = std::uint8_t(b[n - kCommandOverhead]);
    const int expected = argumentCount(code);
    if (expected < 0) {
        events.push_back(
            unparsable(b, QStringLiteral("unknown code 0x%1").arg(code, 2, 16, QLatin1Char('0'))));
        return;
    }

    int start = n - kCommandOverhead - expected;
    bool gnss = false;
    if (code == PolarityOrGnss) {
        const int at = int(b.indexOf("@@"));
        if (at >= 0) {
            const int length = n - kCommandOverhead - at;
            const int lf = n - kCommandOverhead - 1;
            const bool endsWithCrLf = length >= 2 && b[lf - 1] == '\r' && b[lf] == '\n';
            if (length < kGnssShortestMessage || length > kGnssLongestMessage || !endsWithCrLf) {
                events.push_back(unparsable(
                    b, QStringLiteral("malformed GNSS message (%1 bytes from @@%2)")
                           .arg(length)
                           .arg(endsWithCrLf ? QString() : QStringLiteral(", no CR LF"))));
                return;
            }
            start = at;
            gnss = true;
        }
    }
    if (start < 0) {
        events.push_back(unparsable(b, QStringLiteral("code 0x%1 needs %2 argument bytes, got %3")
                                           .arg(code, 2, 16, QLatin1Char('0'))
                                           .arg(expected)
                                           .arg(n - kCommandOverhead)));
        return;
    }
    // Stray bytes before a complete frame: report them, keep the frame.
    if (start > 0)
        events.push_back(unparsable(b.left(start), QStringLiteral("stray bytes before a frame")));

    ParseEvent e;
    e.kind = ParseEvent::CommandFrame;
    e.command.code = code;
    e.command.args = b.mid(start, n - kCommandOverhead - start);
    e.command.gnss = gnss;
    e.command.raw = b.mid(start);
    e.bytes = e.command.raw;
    events.push_back(e);
}

} // namespace hv::clocksim
