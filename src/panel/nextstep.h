// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

namespace hv::panel {

// What the user can do about a serial-port failure ("Com9 (/dev/ttyS8): No such file or
// directory"): one sentence naming the step and ending with picking the port again. Empty when
// the failure already says what to do.
QString portNextStep(const QString &failure);

// The failure as it was, with its next step on a line of its own below it, as a box shows them.
QString withPortNextStep(const QString &failure);

// What lets the preferences be stored again, by the system's reason they could not be ("No space
// left on device", "Permission denied", ...).
QString savingNextStep(const QString &why);

} // namespace hv::panel
