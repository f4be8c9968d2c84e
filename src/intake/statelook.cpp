// SPDX-License-Identifier: MIT
#include "intake/statelook.h"

#include <algorithm>
#include <cmath>

namespace hv::intake {

// Turns a clock state into what a wall display needs: word, colour and shape, whether a time is
// shown, and the line that explains a held-back time. The functions keep no state of their own.
// The contrast calculation stands apart from the states and works on any two colours.
StateLook stateLook(ClockState state)
{
    // Every colour reads at least 6:1 on black; the two red states differ in shape and word,
    // and a reader who cannot tell red from green still has the shape.
    switch (state) {
    case ClockState::NoPort:
        return {stateWord(state), 0xB0B0B0, StateShape::Dash};
    case ClockState::Waiting:
        return {stateWord(state), 0x60B0FF, StateShape::Ring};
    case ClockState::Confirmed:
        return {stateWord(state), 0x30E060, StateShape::Disc};
    case ClockState::Unconfirmed:
        return {stateWord(state), 0xFFE040, StateShape::Triangle};
    case ClockState::HeldBack:
        return {stateWord(state), 0xFF9A20, StateShape::Pause};
    case ClockState::NoSignal:
        return {stateWord(state), 0xFF4848, StateShape::Square};
    case ClockState::PortLost:
        return {stateWord(state), 0xFF4848, StateShape::Cross};
    }
    return {};
}

bool showsTime(ClockState state)
{
    return state == ClockState::Confirmed || state == ClockState::Unconfirmed ||
           state == ClockState::HeldBack;
}

QString spanWords(std::chrono::seconds span)
{
    const auto s = span.count();
    if (s < 120)
        return QStringLiteral("%1 s").arg(s);
    // Seconds are padded to two digits: 119 stays "119 s", 125 becomes "2 min 05 s".
    return QStringLiteral("%1 min %2 s").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
}

QString stateDetail(const ClockStatus &status)
{
    if (status.state != ClockState::HeldBack)
        return QString();
    QString held = QStringLiteral("held back %1").arg(spanWords(status.heldFor));
    // Without a limit the text ends at the time held so far.
    if (status.mustHold)
        held += QStringLiteral(" of at most %1").arg(spanWords(*status.mustHold));
    return status.why.isEmpty() ? held : status.why + QStringLiteral("; ") + held;
}

namespace {

double luminance(std::uint32_t rgb)
{
    // Undoes the sRGB curve, since the weights below apply to linear light. The mask drops the
    // higher channels a shift leaves in.
    const auto channel = [](std::uint32_t c) {
        const double v = static_cast<double>(c & 0xFF) / 255.0;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(rgb >> 16) + 0.7152 * channel(rgb >> 8) + 0.0722 * channel(rgb);
}

} // namespace

double contrastRatio(std::uint32_t a, std::uint32_t b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    // Lighter over darker makes the argument order irrelevant, and 0.05 keeps the divisor above
    // zero: white on black gives 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace hv::intake
