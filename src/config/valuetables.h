// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace hv::config {

// The entries of the settings lists, in list order: a list's selected row is its value on the
// wire (the time zone's is its row's code).

// One row of the time-zone list: what it shows and the zone code it sends.
struct ZoneRow
{
    QString text;
    int code;
};

const std::vector<ZoneRow> &zoneRows();
QStringList secondOffsetRows(); // "-10" .. "+10"; row i is i - 10 seconds
QStringList milliOffsetRows();  // "+490" .. "0" .. "-490"; sent as row + 1
QStringList relayRows();        // "00" .. "59", then "-" four times
QStringList timeCodeRows();     // "KR2", "KR1"
QStringList hourFormatRows();   // "12 HOUR", "24 HOUR": the KR1 hour format and the display
QStringList smpteModeRows();    // "SMPTE DF" .. "RT 25 FPS"
QStringList smpteDateRows();    // "FORMAT L", "FORMAT E", "309M", "DOY"
QStringList smpteWindowRows();  // "3 FRAMES" .. "12 FRAMES"
QStringList syncPolarityRows(); // "HIGH", "LOW"

} // namespace hv::config
