// SPDX-License-Identifier: MIT
#include "prefs/preferences.h"

#include "common/configfolder.h"

#include <QDir>

namespace hv::prefs {

// Builds the path of the user's INI file from the config folder and the profile's suffix and
// leaves all checks to the INI constructor; the picker defaults are the root and the home folder.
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

} // namespace hv::prefs
