// SPDX-License-Identifier: MIT
#include "panel/preferences.h"

#include "common/configfolder.h"

#include <QDir>

namespace hv::panel {

std::unique_ptr<Preferences> Preferences::forUser(const Profile &profile)
{
    return std::make_unique<Preferences>(userConfigFolder() + QStringLiteral("/HV7PANEL") +
                                         profile.fileSuffix() + QStringLiteral(".conf"));
}

QString Preferences::defaultDrive()
{
    return QStringLiteral("/");
}

QString Preferences::defaultDirectory()
{
    return QDir::homePath();
}

} // namespace hv::panel
