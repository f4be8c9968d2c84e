// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

namespace hv::link {

// The device that "Com N" stands for. Windows: COMN. Elsewhere: the entry comN in `portsDir`
// when it exists (usually a symbolic link the user made), else /dev/ttyS<N-1>.
QString deviceForPort(int port, const QString &portsDir);

// The entry comN in `portsDir`, whether it exists or not; empty without a ports folder.
QString portEntry(int port, const QString &portsDir);

// The per-user folder of port entries: ports/ in the panel's config folder; empty on Windows.
QString defaultPortsDir();

} // namespace hv::link
