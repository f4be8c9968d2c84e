#include "preferences.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

namespace hv::panel {

namespace {
const QString Group = QStringLiteral("Startup");
}

QString userConfigDir()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

Preferences::Preferences() = default;

Preferences::Preferences(const QString &iniFile)
    : m_settings(std::make_unique<QSettings>(iniFile, QSettings::IniFormat))
{}

Preferences::~Preferences() = default;

std::unique_ptr<Preferences> Preferences::forUser()
{
#ifdef Q_OS_WIN
    std::unique_ptr<Preferences> p(new Preferences());
    p->m_settings =
        std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                    QStringLiteral("HV7PANEL"), QStringLiteral("HV7PANEL"));
    return p;
#else
    return std::make_unique<Preferences>(
        QDir(userConfigDir()).filePath(QStringLiteral("HV7PANEL/HV7PANEL.conf")));
#endif
}

QString Preferences::read(const QString &key, const QString &fallback) const
{
    return m_settings->value(Group + QLatin1Char('/') + key, fallback).toString();
}

bool Preferences::write(const QString &key, const QString &value)
{
    m_settings->setValue(Group + QLatin1Char('/') + key, value);
    m_settings->sync();
    return m_settings->status() == QSettings::NoError;
}

QString Preferences::location() const
{
    return m_settings->fileName();
}

} // namespace hv::panel
