// SPDX-License-Identifier: MIT
#include "portmap.h"

#include "common/configfolder.h"

#include <QFileInfo>

namespace hv::link {

QString deviceForPort(int port, const QString &portsDir)
{
    if (!portsDir.isEmpty()) {
        const QString entry = portEntry(port, portsDir);
        // A dangling link still wins: its open then fails naming the entry, instead of quietly
        // reaching for a built-in port the user did not mean.
        const QFileInfo info(entry);
        if (info.exists() || info.isSymLink())
            return entry;
    }
    return QStringLiteral("/dev/ttyS%1").arg(port - 1);
}

QString portEntry(int port, const QString &portsDir)
{
    return portsDir.isEmpty() ? QString() : portsDir + QStringLiteral("/com%1").arg(port);
}

QString defaultPortsDir()
{
    return userConfigFolder() + QStringLiteral("/ports");
}

} // namespace hv::link
