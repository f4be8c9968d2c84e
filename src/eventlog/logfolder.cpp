// SPDX-License-Identifier: MIT
#include "logfolder.h"

namespace hv::eventlog {

// Joins the folder, "/events", the profile's suffix and ".log"; the one-argument form passes
// stateFolder() as the folder.
QString logPlace(const QString &folder, const Profile &profile)
{
    return folder + QStringLiteral("/events") + profile.fileSuffix() + QStringLiteral(".log");
}

QString logPlace(const Profile &profile)
{
    return logPlace(stateFolder(), profile);
}

} // namespace hv::eventlog
