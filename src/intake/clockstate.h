// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <chrono>
#include <optional>

namespace hv::intake {

// What the clock's line amounts to now, the same for every view of it (the panel, the wall
// view, the feed's metrics): one state, and for a held-back time why and for how long.
enum class ClockState {
    NoPort,      // no port is open and none is being waited for
    Waiting,     // the port is open, or being reopened, and no time frame has come yet
    Confirmed,   // time frames arrive and confirm each other
    Unconfirmed, // time frames arrive, but the last did not confirm its predecessor
    HeldBack,    // confirmed frames whose time is not proven yet: the PC is not set from them
    NoSignal,    // the port is open and the clock has gone quiet
    PortLost,    // the line failed under us; it is reopened when it returns
};

struct ClockStatus
{
    ClockState state = ClockState::NoPort;
    // HeldBack: why, in words ("the clock reads +32.000 s from the PC's clock").
    QString why;
    // HeldBack: how long the time has been held back so far, and how long it must hold at
    // most before it is taken (empty where the frames alone decide and no bound is known).
    std::chrono::seconds heldFor{};
    std::optional<std::chrono::seconds> mustHold;

    bool operator==(const ClockStatus &o) const
    {
        return state == o.state && why == o.why && heldFor == o.heldFor && mustHold == o.mustHold;
    }
    bool operator!=(const ClockStatus &o) const { return !(*this == o); }
};

// The state in capitals, as a display shows it from across a room: "CONFIRMED", "NO SIGNAL".
QString stateWord(ClockState state);

} // namespace hv::intake
