// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

namespace hv::eventlog {

// Where the program keeps what it writes for itself: $XDG_STATE_HOME/horavane3 (a relative or
// empty XDG_STATE_HOME is ignored, so ~/.local/state/horavane3); %LOCALAPPDATA%\horavane3 on
// Windows. Written with '/' separators.
QString stateFolder();

// Why `profile` cannot name a profile, or empty when it can. A profile name becomes part of
// file names, so it is refused rather than changed: letters A-Z and a-z, digits, '-', '_' and
// '.', at most 40 of them, not beginning with '.' (no "..", no hidden file) nor ending with it,
// and no device name Windows keeps for itself (CON, NUL, COM1, ...). Refusing keeps two names
// from meeting in one file, as "A/B" and "A_B" would if the first were mapped to the second.
QString profileRefusal(const QString &profile);

// The log file of a profile: "events.log" in the state folder, "events-<profile>.log" for a
// named one; or why the name is refused.
struct LogPlace
{
    QString path;
    QString refusal;
    bool ok() const { return refusal.isEmpty(); }
};
LogPlace logPlace(const QString &profile);
// The same under `folder`.
LogPlace logPlace(const QString &folder, const QString &profile);

} // namespace hv::eventlog
