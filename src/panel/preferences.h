#pragma once

#include "common/status.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

class QSettings;

namespace hv::panel {

// A stored value read back: the value, or why the stored text gives none.
template<typename T> struct Stored
{
    std::optional<T> value;
    Status status;
};

// The six start-up preferences in group "Startup" of HV7PANEL's per-user store: their keys,
// their defaults and how stored text becomes a number. Nothing else knows the keys.
class Preferences
{
public:
    // The user's store: HV7PANEL.conf in the panel's config folder (the registry on Windows).
    static std::unique_ptr<Preferences> forUser();
    // A store kept in one INI file; tests point this at a temporary folder.
    explicit Preferences(const QString &iniFile);
    ~Preferences();

    Stored<std::int16_t> port() const;      // the serial port number, 1 when nothing is stored
    Stored<bool> updateEnabled() const;     // "Update PC Clock"; stored as 0 or 1
    QString updatePeriod() const;           // as stored, for the period box
    QString drive() const;                  // the DST file's drive, as stored
    QString directory() const;              // the DST file's folder, as stored
    Stored<std::int16_t> fileIndex() const; // the DST file's row, -1 for none

    // Each returns false when the store could not be written.
    bool storePort(int port);
    bool storeUpdateEnabled(bool enabled);
    bool storeUpdatePeriod(int seconds);
    bool storeDrive(const QString &drive);
    bool storeDirectory(const QString &directory);
    bool storeFileIndex(int row);
    // Where the DST file was picked, as the window closes: the three in one write.
    bool storePickers(const QString &directory, const QString &drive, int fileIndex);

    QString location() const;

private:
    Preferences();
    QString read(const char *key, const QString &fallback) const;
    // A value the store already holds is not written again: no write, no sync, nothing to fail.
    bool write(const char *key, const QString &value);
    bool put(const char *key, const QString &value); // false when unchanged
    bool sync();

    std::unique_ptr<QSettings> m_settings;
};

// Stored numbers are decimal text; a fraction rounds half to even; the result must fit 16 bits.
std::optional<std::int16_t> storedNumber(const QString &text);

} // namespace hv::panel
