// SPDX-License-Identifier: MIT
#include "panel/filepickers.h"

#include <QDir>
#include <QFileInfo>

namespace hv::panel {

QString platformPath(const QString &stored)
{
    return stored;
}

QStringList driveRoots()
{
    QStringList roots;
    for (const QFileInfo &d : QDir::drives())
        roots << d.absolutePath().left(2).toLower();
    return roots;
}

QString driveFor(const QString &folder, const QString &)
{
    // The drive list names drives as "c:"; a folder's drive is its first two characters.
    return folder.left(2).toLower();
}

} // namespace hv::panel
