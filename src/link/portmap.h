// SPDX-License-Identifier: MIT
#pragma once

#include "common/status.h"

#include <QString>

namespace hv::link {

// The device that "Com N" stands for. Windows: COMN. Elsewhere: the entry comN in `portsDir`
// when it exists (usually a symbolic link the user made), else /dev/ttyS<N-1>.
QString deviceForPort(int port, const QString &portsDir);

// The entry comN in `portsDir`, whether it exists or not; empty without a ports folder.
QString portEntry(int port, const QString &portsDir);

// Makes the entry comN in `portsDir` a symbolic link to `target`, making the folder when it is
// missing. An entry that is there already is replaced only with `replace`, and only when it is
// a link: a file or folder of the user's is never removed. The link is swapped in whole, so
// there is never a moment without one. Windows has no entries: it fails saying so.
Status makePortEntry(int port, const QString &target, const QString &portsDir, bool replace);

// The per-user folder of port entries: ports/ in the panel's config folder; empty on Windows.
QString defaultPortsDir();

} // namespace hv::link
