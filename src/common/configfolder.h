// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

namespace hv {

// The panel's per-user folder, <config>/HV7PANEL: the preferences file and the ports/comN
// entries both live here, so they can never drift apart.
QString userConfigFolder();

} // namespace hv
