// SPDX-License-Identifier: MIT
#include "portmap.h"

#include "common/configfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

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

Status makePortEntry(int port, const QString &target, const QString &portsDir, bool replace)
{
    const QString entry = portEntry(port, portsDir);
    const auto failed = [&](const QString &why) {
        return Status::failure(
            QStringLiteral("Com%1: %2 cannot be made (%3)").arg(port).arg(entry, why));
    };
    const QFileInfo held(entry);
    if (held.exists() || held.isSymLink()) {
        if (!held.isSymLink())
            return failed(QStringLiteral("it is there already and is no link; move it away "
                                         "first"));
        if (!replace)
            return failed(QStringLiteral("it leads to %1 already").arg(held.symLinkTarget()));
    }
    if (!QDir().mkpath(portsDir))
        return failed(QStringLiteral("the folder %1 cannot be made").arg(portsDir));
    const QByteArray to = QFile::encodeName(target);
    const QByteArray name = QFile::encodeName(entry);
    if (!held.isSymLink()) {
        // Made in place: one made by another program meanwhile stays theirs.
        if (::symlink(to.constData(), name.constData()) == 0)
            return Status::success();
        return failed(errno == EEXIST ? QStringLiteral("another program made it meanwhile")
                                      : QString::fromLocal8Bit(std::strerror(errno)));
    }
    // A link replaced: the new one is made beside it and renamed over it in one step.
    const QString fresh = entry + QStringLiteral(".new");
    const QByteArray freshName = QFile::encodeName(fresh);
    if (QFileInfo(fresh).isSymLink())
        ::unlink(freshName.constData()); // left by a run that ended half-way
    if (::symlink(to.constData(), freshName.constData()) != 0)
        return failed(QString::fromLocal8Bit(std::strerror(errno)));
    if (::rename(freshName.constData(), name.constData()) != 0) {
        const int error = errno;
        ::unlink(freshName.constData());
        return failed(QString::fromLocal8Bit(std::strerror(error)));
    }
    return Status::success();
}

QString defaultPortsDir()
{
    return userConfigFolder() + QStringLiteral("/ports");
}

} // namespace hv::link
