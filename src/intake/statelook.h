// SPDX-License-Identifier: MIT
#pragma once

#include "intake/clockstate.h"

#include <QString>

#include <chrono>
#include <cstdint>

namespace hv::intake {

// A mark drawn beside the state's word, so the state never reads by colour alone.
enum class StateShape {
    Dash,     // a bar: nothing to tell
    Ring,     // a hollow circle: something awaited
    Disc,     // a filled circle: all is well
    Triangle, // a warning triangle: frames that do not vouch for each other
    Pause,    // two bars: a time kept from the PC for now
    Square,   // a stop square: the clock is quiet
    Cross,    // an X: the line itself has failed
};

// How a state shows on a dark screen across a room: its word, its colour (0xRRGGBB, drawn on
// black) and its shape.
struct StateLook
{
    QString word;
    std::uint32_t rgb = 0;
    StateShape shape = StateShape::Dash;
};

StateLook stateLook(ClockState state);

// The background every look is chosen against.
constexpr std::uint32_t WallBackground = 0x000000;
// The clock's time and date while they are live, and in place of them while they are not.
constexpr std::uint32_t WallLiveText = 0xF2F2F2;
constexpr std::uint32_t WallStaleText = 0x8C8C8C;
// The detail under the state and the small print.
constexpr std::uint32_t WallSmallText = 0xC8C8C8;

// Whether a state has a time to show: frames arrive and name one.
bool showsTime(ClockState state);

// The line under the state's word: for a held-back time why and for how long ("the clock reads
// +32.000 s from the PC's clock; held back 12 s of at most 27 s"); empty for the other states.
QString stateDetail(const ClockStatus &status);

// "12 s", "4 min 05 s": a span as a wall shows it.
QString spanWords(std::chrono::seconds span);

// The WCAG contrast ratio of two colours (0xRRGGBB): 1 for the same colour, 21 for white on
// black.
double contrastRatio(std::uint32_t a, std::uint32_t b);

} // namespace hv::intake
