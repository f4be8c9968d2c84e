// SPDX-License-Identifier: MIT
#include "valuetables.h"

namespace hv::config {

const std::vector<ZoneRow> &zoneRows()
{
    // Item data is the zone code on the wire: bits 0-3 hours, 0x10 east of UTC, 0x20 half hour.
    static const std::vector<ZoneRow> rows = {
        {QStringLiteral("-12"), 0x0C},
        {QStringLiteral("-11.5"), 0x2B},
        {QStringLiteral("-11"), 0x0B},
        {QStringLiteral("-10.5"), 0x2A},
        {QStringLiteral("-10      (Hawaii)"), 0x0A},
        {QStringLiteral("-9.5"), 0x29},
        {QStringLiteral("-9"), 0x09},
        {QStringLiteral("-8.5"), 0x28},
        {QStringLiteral("-8        (Pacific)"), 0x08},
        {QStringLiteral("-7.5"), 0x27},
        {QStringLiteral("-7        (Mountain)"), 0x07},
        {QStringLiteral("-6.5"), 0x26},
        {QStringLiteral("-6        (Central)"), 0x06},
        {QStringLiteral("-5.5"), 0x25},
        {QStringLiteral("-5        (Eastern)"), 0x05},
        {QStringLiteral("-4.5"), 0x24},
        {QStringLiteral("-4        (Atlantic)"), 0x04},
        {QStringLiteral("-3.5"), 0x23},
        {QStringLiteral("-3"), 0x03},
        {QStringLiteral("-2.5"), 0x22},
        {QStringLiteral("-2"), 0x02},
        {QStringLiteral("-1.5"), 0x21},
        {QStringLiteral("-1"), 0x01},
        {QStringLiteral("-0.5"), 0x20},
        {QStringLiteral("0         (UTC)"), 0x00},
        {QStringLiteral("+0.5"), 0x30},
        {QStringLiteral("+1"), 0x11},
        {QStringLiteral("+1.5"), 0x31},
        {QStringLiteral("+2"), 0x12},
        {QStringLiteral("+2.5"), 0x32},
        {QStringLiteral("+3"), 0x13},
        {QStringLiteral("+3.5"), 0x33},
        {QStringLiteral("+4"), 0x14},
        {QStringLiteral("+4.5"), 0x34},
        {QStringLiteral("+5"), 0x15},
        {QStringLiteral("+5.5"), 0x35},
        {QStringLiteral("+6"), 0x16},
        {QStringLiteral("+6.5"), 0x36},
        {QStringLiteral("+7"), 0x17},
        {QStringLiteral("+7.5"), 0x37},
        {QStringLiteral("+8       (W. Australia)"), 0x18},
        {QStringLiteral("+8.5"), 0x38},
        {QStringLiteral("+9"), 0x19},
        {QStringLiteral("+9.5    (C. Australia)"), 0x39},
        {QStringLiteral("+10     (E. Australia)"), 0x1A},
        {QStringLiteral("+10.5"), 0x3A},
        {QStringLiteral("+11"), 0x1B},
        {QStringLiteral("+11.5"), 0x3B},
        {QStringLiteral("+12"), 0x1C},
    };
    return rows;
}

QStringList secondOffsetRows()
{
    QStringList rows;
    for (int s = -10; s <= 10; ++s)
        rows << (s > 0 ? QStringLiteral("+%1").arg(s) : QString::number(s));
    return rows;
}

QStringList milliOffsetRows()
{
    QStringList rows;
    for (int i = 0; i < 99; ++i) {
        const int ms = 490 - 10 * i;
        rows << (ms > 0 ? QStringLiteral("+%1").arg(ms) : QString::number(ms));
    }
    return rows;
}

QStringList relayRows()
{
    QStringList rows;
    for (int i = 0; i < 60; ++i)
        rows << QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
    for (int i = 60; i < 64; ++i)
        rows << QStringLiteral("-");
    return rows;
}

QStringList timeCodeRows()
{
    return {QStringLiteral("KR2"), QStringLiteral("KR1")};
}

QStringList hourFormatRows()
{
    return {QStringLiteral("12 HOUR"), QStringLiteral("24 HOUR")};
}

QStringList smpteModeRows()
{
    return {QStringLiteral("SMPTE DF"), QStringLiteral("SMPTE NDF"), QStringLiteral("EBU"),
            QStringLiteral("RT 30 FPS"), QStringLiteral("RT 25 FPS")};
}

QStringList smpteDateRows()
{
    return {QStringLiteral("FORMAT L"), QStringLiteral("FORMAT E"), QStringLiteral("309M"),
            QStringLiteral("DOY")};
}

QStringList smpteWindowRows()
{
    return {QStringLiteral("3 FRAMES"),  QStringLiteral("4 FRAMES"), QStringLiteral("5 FRAMES"),
            QStringLiteral("6 FRAMES"),  QStringLiteral("7 FRAMES"), QStringLiteral("8 FRAMES"),
            QStringLiteral("10 FRAMES"), QStringLiteral("12 FRAMES")};
}

QStringList syncPolarityRows()
{
    return {QStringLiteral("HIGH"), QStringLiteral("LOW")};
}

} // namespace hv::config
