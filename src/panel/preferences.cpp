/*
 * Keeps the start-up settings as text in one QSettings group. Getters go through read(), which
 * supplies a default for an absent key; those that need a number pass the text to storedNumber()
 * and report unusable text as a failure instead of falling back to the default. Setters go through
 * put(), which skips a value already held, and sync() runs only after a change.
 */
#include "panel/preferences.h"

#include "link/typednumber.h"

#include <QSettings>

#include <limits>

namespace hv::panel {

namespace {

const QString Group = QStringLiteral("Startup");

constexpr const char *KeyPort = "Orlixcomm";
constexpr const char *KeyEnabled = "Enabled";
constexpr const char *KeyPeriod = "UpdatePeriod";
constexpr const char *KeyDrive = "Drive";
constexpr const char *KeyDirectory = "Directory";
constexpr const char *KeyFileIndex = "FileIndex";

} // namespace

std::optional<std::int16_t> storedNumber(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok)
        return std::nullopt;
    const double rounded = link::roundHalfEven(value);
    // Checked while still a double, because converting an out-of-range value to int16_t is
    // undefined: "32767.4" rounds to 32767 and passes, "32768" gives nullopt.
    if (rounded < std::numeric_limits<std::int16_t>::min() ||
        rounded > std::numeric_limits<std::int16_t>::max())
        return std::nullopt;
    return static_cast<std::int16_t>(rounded);
}

// Leaves m_settings null; read(), put() and sync() dereference it unchecked, so it must be set
// before any of them runs.
Preferences::Preferences() = default;

Preferences::Preferences(const QString &iniFile)
    : m_settings(std::make_unique<QSettings>(iniFile, QSettings::IniFormat))
{}

// Defined here, where QSettings is a complete type, as the unique_ptr needs to delete it.
Preferences::~Preferences() = default;

Stored<std::int16_t> Preferences::port() const
{
    const QString text = read(KeyPort, QStringLiteral("1"));
    if (const auto n = storedNumber(text))
        return {n, Status::success()};
    return {
        std::nullopt,
        Status::failure(QObject::tr("The stored serial port \"%1\" is not a number").arg(text))};
}

Stored<bool> Preferences::updateEnabled() const
{
    const QString text = read(KeyEnabled, QStringLiteral("0"));
    const auto n = storedNumber(text);
    // Tested after rounding, so "0.4" reads as off and "0.6" as on, while "2" fails.
    if (n && (*n == 0 || *n == 1))
        return {*n == 1, Status::success()};
    return {std::nullopt,
            Status::failure(
                QObject::tr("The stored \"Update PC Clock\" state \"%1\" is neither 0 nor 1")
                    .arg(text))};
}

QString Preferences::updatePeriod() const
{
    return read(KeyPeriod, QStringLiteral("10"));
}

QString Preferences::drive() const
{
    return read(KeyDrive, QStringLiteral("C:"));
}

QString Preferences::directory() const
{
    return read(KeyDirectory, QStringLiteral("C:\\"));
}

Stored<std::int16_t> Preferences::fileIndex() const
{
    const QString text = read(KeyFileIndex, QStringLiteral("-1"));
    if (const auto n = storedNumber(text))
        return {n, Status::success()};
    return {std::nullopt,
            Status::failure(QObject::tr("The stored file index \"%1\" is not a number").arg(text))};
}

bool Preferences::storePort(int port)
{
    return write(KeyPort, QString::number(port));
}

bool Preferences::storeUpdateEnabled(bool enabled)
{
    return write(KeyEnabled, enabled ? QStringLiteral("1") : QStringLiteral("0"));
}

bool Preferences::storeUpdatePeriod(int seconds)
{
    return write(KeyPeriod, QString::number(seconds));
}

bool Preferences::storeDrive(const QString &drive)
{
    return write(KeyDrive, drive);
}

bool Preferences::storeDirectory(const QString &directory)
{
    return write(KeyDirectory, directory);
}

bool Preferences::storeFileIndex(int row)
{
    return write(KeyFileIndex, QString::number(row));
}

bool Preferences::storePickers(const QString &directory, const QString &drive, int fileIndex)
{
    // Not ||: each of the three must be put whatever the others did.
    const bool changed = put(KeyDirectory, directory) | put(KeyDrive, drive) |
                         put(KeyFileIndex, QString::number(fileIndex));
    // No change counts as success, so false means a failed sync.
    return !changed || sync();
}

QString Preferences::read(const char *key, const QString &fallback) const
{
    // An entry that is present but empty gives the empty text, not the fallback; port() then
    // reports a failure.
    return m_settings->value(Group + QLatin1Char('/') + QLatin1String(key), fallback).toString();
}

bool Preferences::write(const char *key, const QString &value)
{
    return !put(key, value) || sync();
}

bool Preferences::put(const char *key, const QString &value)
{
    const QString path = Group + QLatin1Char('/') + QLatin1String(key);
    const QVariant held = m_settings->value(path);
    // An absent key gives an invalid QVariant, so even a value equal to the getter's default is
    // written the first time. An entry of another type, such as an int with the same text, is
    // rewritten as a string.
    if (held.isValid() && held.typeId() == QMetaType::QString && held.toString() == value)
        return false;
    m_settings->setValue(path, value);
    return true;
}

bool Preferences::sync()
{
    // setValue() returns no result, so a failed write shows in status() only once sync() has tried
    // it.
    m_settings->sync();
    return m_settings->status() == QSettings::NoError;
}

QString Preferences::location() const
{
    return m_settings->fileName();
}

} // namespace hv::panel
