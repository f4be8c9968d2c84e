// SPDX-License-Identifier: MIT
#pragma once

#include "config/settingsframes.h"
#include "reports/dumpdecode.h"

#include <QString>
#include <QStringList>

namespace hv::config {

// What the clock's settings report says about the settings just sent to it.
struct SettingsCheck
{
    int compared = 0; // the settings the report was checked for
    // One text for each that differs, in the order they were sent:
    // "Time Zone: sent -5 (Eastern), the clock holds 0 (UTC)".
    QStringList differences;
    bool confirmed() const { return differences.isEmpty(); }
};

// Compares what "SEND SETTINGS" sent for product `prodId` with the clock's next settings report,
// for the settings that the model's report carries: the offsets for a model with offsets, the
// sync polarity for one with it, and the resync time only when a 6-character text was sent,
// as the clock stores it once capped. A list that had no value sent nothing and is not compared.
// A report from another model than the one sent for gives a difference of its own, and its
// model settings are not compared.
SettingsCheck checkSettings(const PanelSettings &sent, int prodId,
                            const reports::DumpFields &report);

// One setting that two settings reports read differently, in the words of the panel's lists:
// {"Time Zone", "-6", "-5"}.
struct ReadDifference
{
    QString caption;
    QString first;
    QString second;
};

// The settings that two reports read differently, in the order they are sent: the model, and
// of the rest what the panel shows for it (the offsets for a model with offsets, the sync
// polarity for one with it; none of them when the models differ). Empty: the two agree.
QList<ReadDifference> reportDifferences(const reports::DumpFields &first,
                                        const reports::DumpFields &second);

} // namespace hv::config
