// SPDX-License-Identifier: MIT
#pragma once

#include "common/profile.h"

#include <QString>

namespace hv::eventlog {

// Where the program keeps what it writes for itself: $XDG_STATE_HOME/horavane3 (a relative or
// empty XDG_STATE_HOME is ignored, so ~/.local/state/horavane3); %LOCALAPPDATA%\horavane3 on
// Windows. Written with '/' separators.
QString stateFolder();

// The log file of a profile: "events.log" in the state folder, "events-<profile>.log" for a
// named one.
QString logPlace(const Profile &profile);
// The same under `folder`.
QString logPlace(const QString &folder, const Profile &profile);

} // namespace hv::eventlog
