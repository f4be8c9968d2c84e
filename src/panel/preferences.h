#pragma once

#include <QString>

#include <memory>

class QSettings;

namespace hv::panel {

// The six start-up preferences: text values in group "Startup" of HV7PANEL's per-user store.
class Preferences
{
public:
    // The user's store: HV7PANEL/HV7PANEL.conf under the user's config folder (the registry on
    // Windows).
    static std::unique_ptr<Preferences> forUser();
    // A store kept in one file; tests point this at a temporary folder.
    explicit Preferences(const QString &iniFile);
    ~Preferences();

    QString read(const QString &key, const QString &fallback) const;
    // False when the store could not be written.
    bool write(const QString &key, const QString &value);
    QString location() const;

private:
    Preferences();
    std::unique_ptr<QSettings> m_settings;
};

// The user's config folder ($XDG_CONFIG_HOME, else ~/.config on Linux).
QString userConfigDir();

} // namespace hv::panel
