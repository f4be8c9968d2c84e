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

} // namespace hv::panel
