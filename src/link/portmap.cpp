#include "portmap.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace hv::link {

QString deviceForPort(int port, const QString &portsDir)
{
#ifdef Q_OS_WIN
    Q_UNUSED(portsDir);
    return QStringLiteral("COM%1").arg(port);
#else
    if (!portsDir.isEmpty()) {
        const QString entry = portsDir + QStringLiteral("/com%1").arg(port);
        // A dangling link still wins: its open then fails naming the entry, instead of quietly
        // reaching for a built-in port the user did not mean.
        const QFileInfo info(entry);
        if (info.exists() || info.isSymLink())
            return entry;
    }
    return QStringLiteral("/dev/ttyS%1").arg(port - 1);
#endif
}

QString defaultPortsDir()
{
    QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    // Qt 6.4 passes a relative XDG_CONFIG_HOME through; the XDG rules say to ignore it.
    if (QDir::isRelativePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
#endif
    return config + QStringLiteral("/HV7PANEL/ports");
}

} // namespace hv::link
