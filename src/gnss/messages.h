// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QDate>

#include <cstdint>

namespace hv::gnss {

// A receiver message: "@@", two letters, payload, XOR checksum of letters and payload, CR LF.
QByteArray receiverMessage(char first, char second, const QByteArray &payload);

// What a GNSS button writes: the message, then code 27 and the trailer FA 85.
QByteArray constellationCommand(std::uint8_t mask);
QByteArray timeModeCommand(int index);
QByteArray saveToFlashCommand();
QByteArray receiverDateCommand(const QDate &localDate);

// 0x01 GPS, 0x02 GLONASS, 0x04 Galileo, 0x08 BeiDou, 0x10 QZSS, 0x80 SBAS.
std::uint8_t constellationMask(bool gps, bool glonass, bool galileo, bool beidou, bool qzss,
                               bool sbas);

} // namespace hv::gnss
