// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

namespace hv::clocksim {

// The panel's per-user folder, <config>/HV7PANEL. config is $XDG_CONFIG_HOME when that is set
// and absolute; a relative or empty value is ignored, as the XDG base-directory rules say, and
// ~/.config is used.
QString configFolder();
// <configFolder()>/ports, where the panel looks for its comN entries.
QString defaultPortsDir();

} // namespace hv::clocksim
