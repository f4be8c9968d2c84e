/*
 * Builds the per-user store as an INI file in the folder userConfigFolder() returns.
 */
#include "panel/preferences.h"

#include "common/configfolder.h"

namespace hv::panel {

std::unique_ptr<Preferences> Preferences::forUser()
{
    return std::make_unique<Preferences>(userConfigFolder() + QStringLiteral("/HV7PANEL.conf"));
}

} // namespace hv::panel
