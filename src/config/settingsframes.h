// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <vector>

namespace hv::config {

// The settings controls as "SEND SETTINGS" reads them: list rows (-1: no selection), the
// time zone's item data (-1: no selection), check boxes and the resync time text.
struct PanelSettings
{
    int timeZoneCode = -1;
    bool autoDst = false;
    int orlixMode = -1;
    int kr1Mode = -1;
    int displayMode = -1;
    int smpteMode = -1;
    int smpteDate = -1;
    int smpteWindow = -1;
    bool resyncEnable = false;
    QString resyncTime;
    int secOffset = -1;
    int milliOffset = -1;
    int syncPol = -1;
    std::array<int, 4> relayMin{-1, -1, -1, -1};
    std::array<int, 4> relaySec{-1, -1, -1, -1};
};

// The writes of one "SEND SETTINGS", in order, one frame each, ending with the read-device
// request. When a list this product would send has no selection, `writes` is empty and
// `refusal` says which settings lack a value: the clock is never sent a guessed value.
struct SettingsPlan
{
    std::vector<QByteArray> writes;
    QString refusal;
};
SettingsPlan settingsWrites(const PanelSettings &settings, int prodId);

// The resync-time frame (code 13) for a 6-character text, fields capped at 23:59:59 and
// negative fields raised to 0; empty for any other length.
QByteArray resyncTimeFrame(const QString &text);

} // namespace hv::config
