// SPDX-License-Identifier: MIT
#include "messages.h"

#include "link/commandcodes.h"
#include "link/commandframe.h"

namespace hv::gnss {

namespace {
// Builds the byte strings that carry GNSS receiver messages to the clock. The command functions
// fill a payload and pass it with two letters to carried(), where receiverMessage() adds the
// marks, checksum and line end and link::commandFrame() wraps the result. constellationMask()
// makes the byte for constellationCommand(). Nothing is sent from here; the caller gets the
// finished bytes.
QByteArray oneByte(std::uint8_t value)
{
    return QByteArray(1, static_cast<char>(value));
}

// Every receiver message travels to the receiver as the arguments of one command frame.
QByteArray carried(char first, char second, const QByteArray &payload)
{
    return link::commandFrame(link::code::GnssMessage, receiverMessage(first, second, payload));
}
} // namespace

QByteArray receiverMessage(char first, char second, const QByteArray &payload)
{
    QByteArray message("@@");
    message.append(first);
    message.append(second);
    message.append(payload);

    // The checksum covers the letters and the payload, not the "@@".
    std::uint8_t checksum = 0;
    // Must run before the checksum is appended. For 'S', 'm', 01 it gives 53 ^ 6D ^ 01 = 3F.
    for (qsizetype i = 2; i < message.size(); ++i)
        checksum ^= static_cast<std::uint8_t>(message.at(i));
    message.append(static_cast<char>(checksum));
    message.append("\r\n");
    return message;
}

QByteArray constellationCommand(std::uint8_t mask)
{
    return carried('S', 'c', oneByte(mask));
}

QByteArray timeModeCommand(int index)
{
    // Only the low byte is kept: an index of 256 would go out as 0.
    return carried('S', 't', oneByte(static_cast<std::uint8_t>(index)));
}

QByteArray saveToFlashCommand()
{
    return carried('S', 'm', oneByte(0x01));
}

QByteArray receiverDateCommand(const QDate &localDate)
{
    const int year = localDate.year();
    QByteArray payload;
    payload.append(static_cast<char>(localDate.month()));
    payload.append(static_cast<char>(localDate.day()));
    // High byte first: 2025 goes out as 07 E9.
    payload.append(static_cast<char>(year / 256));
    payload.append(static_cast<char>(year % 256));
    // Six zeros bring the payload to ten bytes, the length gnssText() looks for with "Gb".
    payload.append(6, '\0');
    return carried('G', 'b', payload);
}

std::uint8_t constellationMask(bool gps, bool glonass, bool galileo, bool beidou, bool qzss,
                               bool sbas)
{
    // GPS with Galileo gives 0x05; no system at all gives 0.
    std::uint8_t mask = 0;
    if (gps)
        mask |= 0x01;
    if (glonass)
        mask |= 0x02;
    if (galileo)
        mask |= 0x04;
    if (beidou)
        mask |= 0x08;
    if (qzss)
        mask |= 0x10;
    if (sbas)
        mask |= 0x80;
    return mask;
}

} // namespace hv::gnss
