// SPDX-License-Identifier: MIT
#include "portmap.h"

namespace hv::link {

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

QString defaultPortsDir()
{
    return QString(); // Windows names its ports itself
}

} // namespace hv::link
