// SPDX-License-Identifier: MIT
#include "prefs/preferences.h"

#include <QSettings>

namespace hv::prefs {

// Opens the user's registry store directly, without the INI constructor's checks, so m_readProblem
// stays empty and m_canSave true; the picker defaults name drive C.
std::unique_ptr<Preferences> Preferences::forUser(const Profile &profile)
{
    // make_unique cannot reach the private constructor, hence the plain new.
    std::unique_ptr<Preferences> p(new Preferences());
    p->m_settings = std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                                QStringLiteral("HV7PANEL"),
                                                QStringLiteral("HV7PANEL") + profile.fileSuffix());
    return p;
}

QString Preferences::defaultDrive()
{
    return QStringLiteral("C:");
}

QString Preferences::defaultDirectory()
{
    return QStringLiteral("C:\\");
}

} // namespace hv::prefs
