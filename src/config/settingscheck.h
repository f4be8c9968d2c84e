// SPDX-License-Identifier: MIT
#pragma once

#include "config/settingsframes.h"
#include "reports/dumpdecode.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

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
// Settings named in `unchecked` (the clock's reports did not agree on them) are left out.
SettingsCheck checkSettings(const PanelSettings &sent, int prodId,
                            const reports::DumpFields &report,
                            const QStringList &unchecked = QStringList());

// One setting that two settings reports read differently, in the words of the panel's lists:
// {"Time Zone", "-6", "-5"}.
struct ReadDifference
{
    QString caption;
    QString first;
    QString second;
};

// One setting a settings report carries, by the caption the panel's controls and messages give
// it: its value as a number (a list's row, the zone code, a check box's 0 or 1, the resync
// time's six digits, the product code), that value in the list's words ("-5", "code 13 (not in
// the list)", "on"), and how the value is written into a report's fields.
struct ReportSetting
{
    QString caption;
    std::function<int(const reports::DumpFields &)> value;
    std::function<QString(int)> words;
    std::function<void(reports::DumpFields &, int)> write;
};

// The settings a report from product `prodId` carries, in the order "SEND SETTINGS" sends them:
// first the model ("Model"), then the settings every model has, with the offsets for a model
// with offsets and the sync polarity for one with it.
std::vector<ReportSetting> reportSettings(int prodId);

// The settings that two reports read differently, in the order they are sent: the model, and
// of the rest what the panel shows for it (the offsets for a model with offsets, the sync
// polarity for one with it; none of them when the models differ). Empty: the two agree.
QList<ReadDifference> reportDifferences(const reports::DumpFields &first,
                                        const reports::DumpFields &second);

} // namespace hv::config
