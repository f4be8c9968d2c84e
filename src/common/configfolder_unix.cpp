// SPDX-License-Identifier: MIT
#include "configfolder.h"

#include <QDir>

namespace hv {

QString userConfigFolder()
{
    // The XDG rule: a relative (or empty) XDG_CONFIG_HOME is ignored, not taken from the
    // current folder.
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty() || QDir::isRelativePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
    return QDir::cleanPath(config) + QStringLiteral("/HV7PANEL");
}

} // namespace hv
