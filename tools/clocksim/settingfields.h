// SPDX-License-Identifier: MIT
// The clock's settings by name, in the order of the dump: what a stuck setting names.
#pragma once

#include "clockcore.h"

#include <QString>

#include <vector>

namespace hv::clocksim {

// One field of ClockSettings by name, for a setting the clock keeps at a value.
struct SettingField
{
    const char *name;
    int max; // the most that the field's bits in the dump hold
    int (*get)(const ClockSettings &);
    void (*set)(ClockSettings &, int);
};

// In the order of the dump; the second offset and the sync polarity share bits, and the dump
// carries the one the model has.
const std::vector<SettingField> &settingFields();

// The field's place in settingFields(); -1 for a name none has.
int fieldIndex(const QString &name);

} // namespace hv::clocksim
