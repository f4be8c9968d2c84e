// SPDX-License-Identifier: MIT
#include "logfolder.h"

#include <QCoreApplication>
#include <QRegularExpression>

namespace hv::eventlog {

namespace {
constexpr int MaxProfileLength = 40;

QString tr(const char *text)
{
    return QCoreApplication::translate("hv::eventlog", text);
}
} // namespace

QString profileRefusal(const QString &profile)
{
    if (profile.size() > MaxProfileLength)
        return tr("the profile name \"%1\" is longer than %2 characters")
            .arg(profile.left(MaxProfileLength) + QStringLiteral("..."))
            .arg(MaxProfileLength);
    for (const QChar c : profile) {
        const bool allowed = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                             (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                             (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
                             c == QLatin1Char('-') || c == QLatin1Char('_') ||
                             c == QLatin1Char('.');
        if (!allowed)
            return tr("the profile name \"%1\" holds \"%2\"; use letters, digits, '-', '_' and "
                      "'.'")
                .arg(profile, c.isPrint() ? QString(c)
                                          : QStringLiteral("U+%1").arg(c.unicode(), 4, 16,
                                                                       QLatin1Char('0')));
    }
    if (profile.startsWith(QLatin1Char('.')) || profile.endsWith(QLatin1Char('.')))
        return tr("the profile name \"%1\" begins or ends with '.'").arg(profile);
    // Windows opens the device, not a file, for these names whatever follows the first dot.
    static const QRegularExpression device(
        QStringLiteral("^(CON|PRN|AUX|NUL|COM[0-9]|LPT[0-9])(\\..*)?$"),
        QRegularExpression::CaseInsensitiveOption);
    if (device.match(profile).hasMatch())
        return tr("the profile name \"%1\" is a device name on Windows").arg(profile);
    return QString();
}

LogPlace logPlace(const QString &folder, const QString &profile)
{
    LogPlace place;
    place.refusal = profileRefusal(profile);
    if (!place.ok())
        return place;
    place.path = folder + (profile.isEmpty() ? QStringLiteral("/events.log")
                                             : QStringLiteral("/events-%1.log").arg(profile));
    return place;
}

LogPlace logPlace(const QString &profile)
{
    return logPlace(stateFolder(), profile);
}

} // namespace hv::eventlog
