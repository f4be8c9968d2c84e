// SPDX-License-Identifier: MIT
#include "clockstate.h"

namespace hv::intake {

// Maps each clock state to fixed capitals that are not translated. The switch has no default, so a
// compiler that warns about unhandled enumerators can point out a new state; a value outside the
// enum gives an empty string.
QString stateWord(ClockState state)
{
    switch (state) {
    case ClockState::NoPort:
        return QStringLiteral("PORT CLOSED");
    case ClockState::Waiting:
        return QStringLiteral("WAITING");
    case ClockState::Confirmed:
        return QStringLiteral("CONFIRMED");
    case ClockState::Unconfirmed:
        return QStringLiteral("UNCONFIRMED");
    case ClockState::HeldBack:
        return QStringLiteral("HELD BACK");
    case ClockState::NoSignal:
        return QStringLiteral("NO SIGNAL");
    case ClockState::PortLost:
        return QStringLiteral("PORT LOST");
    }
    return QString();
}

} // namespace hv::intake
