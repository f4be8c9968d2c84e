// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace hv::panel {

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
QStringList timeModeRows();     // the GNSS time modes, heading row first

} // namespace hv::panel
