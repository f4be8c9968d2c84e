// SPDX-License-Identifier: MIT
#pragma once

#include "link/receivewindow.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace hv::eventlog {

// Bytes as a support call reads them: "01 FA 85".
QString hexText(const QByteArray &bytes);

// What one write to the clock says, a line per command frame in it (the DST upload is four
// frames in one write): "TX 01 FA 85  read device". Codes 10, 11 and 27 mean different things
// to different models: `prodId` is the product code of the last settings report, empty before
// the first, and then both readings are given.
QStringList sentText(const QByteArray &write, std::optional<int> prodId);

// A received time frame: "RX FF ... FE  time 14:08:05 03-09-2025, 9 satellites", with
// "damaged" and why when its fields cannot be a clock's, or "leap second". The satellite count
// is judged only where `satellitesJudged` (the clock's model reports one).
QString timeFrameText(const link::TimePayload &payload, bool satellitesJudged);
// The panel's own rule (reports::soundFrame), so the log counts the frames the panel refused.
bool timeFrameDamaged(const link::TimePayload &payload, bool satellitesJudged);

// A received settings dump: "RX FD ... FC  settings dump: VR-730, zone +1, auto DST on, ...".
QString dumpFrameText(const link::DumpPayload &payload);

} // namespace hv::eventlog
