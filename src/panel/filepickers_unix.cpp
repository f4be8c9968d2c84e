// SPDX-License-Identifier: MIT
#include "panel/filepickers.h"

#include <QDir>
#include <QStorageInfo>

namespace hv::panel {

QString platformPath(const QString &stored)
{
    const bool windowsDrive = stored.size() >= 2 && stored.at(1) == QLatin1Char(':') &&
                              stored.at(0).toLower() >= QLatin1Char('a') &&
                              stored.at(0).toLower() <= QLatin1Char('z');
    return windowsDrive ? QStringLiteral("/") : stored;
}

QStringList driveRoots()
{
    QStringList roots{QStringLiteral("/")};
    for (const QStorageInfo &v : QStorageInfo::mountedVolumes()) {
        const QString root = v.rootPath();
        if (v.isValid() && v.isReady() && !roots.contains(root) &&
            (root.startsWith(QStringLiteral("/media/")) ||
             root.startsWith(QStringLiteral("/mnt/")) ||
             root.startsWith(QStringLiteral("/run/media/")) || root == QDir::homePath()))
            roots << root;
    }
    return roots;
}

QString driveFor(const QString &folder, const QString &preferred)
{
    const QString clean = QDir::cleanPath(folder);
    const auto holds = [&clean](const QString &root) {
        return root == QStringLiteral("/") || clean == root ||
               clean.startsWith(root + QLatin1Char('/'));
    };
    const QStringList roots = driveRoots();
    if (roots.contains(preferred) && holds(preferred))
        return preferred;
    QString closest = QStringLiteral("/");
    for (const QString &root : roots) {
        if (holds(root) && root.size() > closest.size())
            closest = root;
    }
    return closest;
}

} // namespace hv::panel
