// SPDX-License-Identifier: MIT
#include "settingfields.h"

#include <QStringList>

#include <type_traits>

namespace hv::clocksim {

namespace {

template<auto Member> SettingField field(const char *name, int max)
{
    return {name, max, [](const ClockSettings &s) { return int(s.*Member); },
            [](ClockSettings &s, int v) {
                s.*Member = static_cast<std::remove_reference_t<decltype(s.*Member)>>(v);
            }};
}

template<auto Member, std::size_t I> SettingField element(const char *name, int max)
{
    return {name, max, [](const ClockSettings &s) { return int((s.*Member)[I]); },
            [](ClockSettings &s, int v) { (s.*Member)[I] = std::uint8_t(v); }};
}

} // namespace

const std::vector<SettingField> &settingFields()
{
    using S = ClockSettings;
    static const std::vector<SettingField> fields = {
        field<&S::zoneCode>("time-zone", 0x3F),
        field<&S::autoDst>("auto-dst", 1),
        field<&S::smpteDate>("smpte-date", 3),
        field<&S::kr1Hour24>("kr1-hour-format", 1),
        field<&S::smpteMode>("smpte-mode", 7),
        field<&S::resyncEnabled>("resync-smpte", 1),
        field<&S::smpteWindow>("smpte-window", 7),
        field<&S::resyncSeconds>("resync-seconds", 0x3F),
        field<&S::resyncMinutes>("resync-minutes", 0x3F),
        field<&S::resyncHours>("resync-hours", 0x1F),
        field<&S::milliCode>("millisecond-offset", 0x7F),
        element<&S::relaySecond, 0>("relay1-second", 0x3F),
        element<&S::relayMinute, 0>("relay1-minute", 0x3F),
        element<&S::relaySecond, 1>("relay2-second", 0x3F),
        element<&S::relayMinute, 1>("relay2-minute", 0x3F),
        element<&S::relaySecond, 2>("relay3-second", 0x3F),
        element<&S::relayMinute, 2>("relay3-minute", 0x3F),
        element<&S::relaySecond, 3>("relay4-second", 0x3F),
        element<&S::relayMinute, 3>("relay4-minute", 0x3F),
        field<&S::timeCode>("time-code", 1),
        field<&S::display24>("display-format", 1),
        field<&S::secondCode>("second-offset", 0x1F),
        field<&S::syncPolarity>("sync-polarity", 1),
    };
    return fields;
}

int fieldIndex(const QString &name)
{
    const std::vector<SettingField> &fields = settingFields();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (name == QLatin1String(fields[i].name))
            return int(i);
    }
    return -1;
}

QStringList stuckSettingNames()
{
    QStringList names;
    for (const SettingField &f : settingFields())
        names << QString::fromLatin1(f.name);
    return names;
}

bool parseStuckSetting(const QString &text, StuckSetting *out, QString *error)
{
    const auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    const int equals = int(text.indexOf(QLatin1Char('=')));
    const QString name = text.left(equals).trimmed();
    const int index = equals < 0 ? -1 : fieldIndex(name);
    if (index < 0)
        return fail(QStringLiteral("'%1' names no setting; NAME=VALUE, NAME one of %2")
                        .arg(text, stuckSettingNames().join(QStringLiteral(", "))));
    const int max = settingFields()[std::size_t(index)].max;
    bool ok = false;
    const int value = text.mid(equals + 1).trimmed().toInt(&ok);
    if (!ok || value < 0 || value > max)
        return fail(QStringLiteral("%1 holds a whole number 0..%2, not '%3'")
                        .arg(name)
                        .arg(max)
                        .arg(text.mid(equals + 1)));
    *out = StuckSetting{name, value};
    return true;
}

} // namespace hv::clocksim
