// SPDX-License-Identifier: MIT
#pragma once

#include "common/profile.h"
#include "common/status.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

class QSettings;

namespace hv::prefs {

// A stored value read back: the value, or why the stored text gives none.
template<typename T> struct Stored
{
    std::optional<T> value;
    Status status;
};

// The serial ports the panel offers: Com1 to Com50.
constexpr int FirstPort = 1;
constexpr int LastPort = 50;
// A line delay beyond this is no adapter's: a typo, or a value meant in microseconds.
constexpr double LongestLineDelayMs = 1000;
// The wall view dims no further at night: below this a dark room's screen reads as off.
constexpr int DimmestNightLevel = 10;

// The six start-up preferences in group "Startup" of HV7PANEL's per-user store: their keys,
// their defaults and how stored text becomes a number. Nothing else knows the keys.
class Preferences
{
public:
    // The user's store: HV7PANEL.conf in the panel's config folder (the registry on Windows);
    // HV7PANEL-<name>.conf (HV7PANEL-<name> in the registry) for a named profile.
    static std::unique_ptr<Preferences> forUser(const Profile &profile = Profile());
    // A store kept in one INI file; tests point this at a temporary folder. A file that is not
    // a regular file is never opened (a FIFO would block); one that does not read back whole is
    // copied to <file>.bad before anything is written to it.
    explicit Preferences(const QString &iniFile);
    ~Preferences();

    // What went wrong reading the store, for one box at start-up; empty when nothing did.
    QString readProblem() const { return m_readProblem; }
    // False when nothing will be written this run, because writing could lose what the store
    // holds; readProblem() says why.
    bool canSave() const { return m_canSave; }

    Stored<std::int16_t> port() const;      // Com1 to Com50; 1 when nothing is stored
    Stored<bool> updateEnabled() const;     // "Update PC Clock"; stored as 0 or 1
    QString updatePeriod() const;           // as stored, for the period box
    QString drive() const;                  // the DST file's drive; empty reads as the default
    QString directory() const;              // the DST file's folder; empty reads as the default
    Stored<std::int16_t> fileIndex() const; // the DST file's row, -1 for none

    // Where the DST file pickers point when nothing is stored: "C:" and "C:\" on Windows, the
    // root and the user's home folder elsewhere.
    static QString defaultDrive();
    static QString defaultDirectory();

    // Each returns false when the store could not be written.
    bool storePort(int port);
    bool storeUpdateEnabled(bool enabled);
    bool storeUpdatePeriod(int seconds);
    // Where the DST file was picked, as the window closes: the three in one write.
    bool storePickers(const QString &directory, const QString &drive, int fileIndex);

    // How the PC's time is kept, in a group of its own ("PcClock") beside the six above: the
    // panel steps the PC's clock ("step", the default) or feeds chrony ("chrony"); chrony's
    // socket; the line's fixed delay in milliseconds (default 0, at most a second either way).
    Stored<bool> feedsChrony() const;
    QString chronySocket() const; // empty reads as the default
    Stored<double> lineDelayMs() const;
    bool storeFeedsChrony(bool feeds);
    bool storeChronySocket(const QString &path); // an empty path is not stored
    bool storeLineDelayMs(double ms);

    // The wall view's night dimming, in a group of its own ("Wall"): how bright it draws at
    // night, in percent (DimmestNightLevel to 100; 100, the default, dims nothing), and the
    // night's first hour and the hour it ends by the clock's time (0 to 23; 22 and 6 by default;
    // the same hour twice makes the whole day night).
    Stored<int> wallNightLevel() const;
    Stored<int> wallNightFrom() const;
    Stored<int> wallNightUntil() const;
    // The three in one write.
    bool storeWallNight(int level, int fromHour, int untilHour);

    QString location() const;
    // Why the store cannot be written, in the system's words ("No space left on device"),
    // found by trying to write beside it; for the box that says saving failed.
    QString whyNotSaved() const;

private:
    Preferences();
    QString read(const char *key, const QString &fallback) const;
    QString read(const QString &group, const char *key, const QString &fallback) const;
    // A value the store already holds is not written again: no write, no sync, nothing to fail.
    bool write(const char *key, const QString &value);
    bool write(const QString &group, const char *key, const QString &value);
    bool put(const char *key, const QString &value); // false when unchanged
    bool put(const QString &group, const char *key, const QString &value);
    bool sync();
    void keepUnreadableFile();

    std::unique_ptr<QSettings> m_settings; // none when the file must not be opened
    QString m_file;
    QString m_readProblem;
    bool m_canSave = true;
};

// Stored numbers are decimal text; a fraction rounds half to even; the result must fit 16 bits.
// "nan", "inf" and the like are not numbers.
std::optional<std::int16_t> storedNumber(const QString &text);

} // namespace hv::prefs
