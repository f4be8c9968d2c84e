// SPDX-License-Identifier: MIT
#include "portmap.h"

namespace hv::link {

// Maps a port number straight to its COM name, 7 to COM7. Entry paths come back empty, so the
// comparison in QtSerialLink::open() never matches and no entry is kept; making an entry fails
// with a message.
QString deviceForPort(int port, const QString &portsDir)
{
    Q_UNUSED(portsDir);
    return QStringLiteral("COM%1").arg(port);
}

QString portEntry(int port, const QString &portsDir)
{
    Q_UNUSED(port);
    Q_UNUSED(portsDir);
    return QString(); // no ports folder
}

Status makePortEntry(int port, const QString &target, const QString &portsDir, bool replace)
{
    Q_UNUSED(target);
    Q_UNUSED(portsDir);
    Q_UNUSED(replace);
    return Status::failure(
        QStringLiteral("Com%1: Windows names its ports itself; there is no entry to make")
            .arg(port));
}

QString defaultPortsDir()
{
    return QString(); // Windows names its ports itself
}

} // namespace hv::link
