// SPDX-License-Identifier: MIT
#include "configfolder.h"

#include <QDir>

namespace hv::clocksim {

// Builds the panel's paths from the environment anew on each call; defaultPortsDir() extends
// configFolder(), and neither checks that the folder exists.
QString configFolder()
{
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!QDir::isAbsolutePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/HV7PANEL");
}

QString defaultPortsDir()
{
    return configFolder() + QStringLiteral("/ports");
}

} // namespace hv::clocksim
