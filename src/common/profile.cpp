// SPDX-License-Identifier: MIT
#include "profile.h"

#include "echoed.h"

#include <QCoreApplication>
#include <QRegularExpression>

namespace hv {

namespace {
constexpr int MaxNameLength = 40;

QString tr(const char *text)
{
    return QCoreApplication::translate("hv::Profile", text);
}
} // namespace

QString Profile::refusal(const QString &name)
{
    if (name.size() > MaxNameLength)
        return tr("the profile name \"%1\" is longer than %2 characters")
            .arg(echoed(name, MaxNameLength))
            .arg(MaxNameLength);
    for (const QChar c : name) {
        const bool allowed = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                             (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                             (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
                             c == QLatin1Char('-') || c == QLatin1Char('_') ||
                             c == QLatin1Char('.');
        if (!allowed)
            return tr("the profile name \"%1\" holds \"%2\"; use letters, digits, '-', '_' and "
                      "'.'")
                .arg(echoed(name), c.isPrint() ? QString(c)
                                               : QStringLiteral("U+%1").arg(c.unicode(), 4, 16,
                                                                            QLatin1Char('0')));
    }
    if (name.startsWith(QLatin1Char('.')) || name.endsWith(QLatin1Char('.')))
        return tr("the profile name \"%1\" begins or ends with '.'").arg(echoed(name));
    // Windows opens the device, not a file, for these names whatever follows the first dot.
    static const QRegularExpression device(
        QStringLiteral("^(CON|PRN|AUX|NUL|COM[0-9]|LPT[0-9])(\\..*)?$"),
        QRegularExpression::CaseInsensitiveOption);
    if (device.match(name).hasMatch())
        return tr("the profile name \"%1\" is a device name on Windows").arg(echoed(name));
    return QString();
}

std::optional<Profile> Profile::named(const QString &name)
{
    if (!refusal(name).isEmpty())
        return std::nullopt;
    return Profile(name);
}

QString Profile::fileSuffix() const
{
    return isDefault() ? QString() : QLatin1Char('-') + m_name;
}

} // namespace hv
