// SPDX-License-Identifier: MIT
#pragma once

#include "config/valuetables.h"

#include <QStringList>

namespace hv::panel {

// The settings lists' entries live with the settings, which name them without widgets.
using config::milliOffsetRows;
using config::relayRows;
using config::secondOffsetRows;
using config::ZoneRow;
using config::zoneRows;

QStringList timeModeRows(); // the GNSS time modes, heading row first

} // namespace hv::panel
