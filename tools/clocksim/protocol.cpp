// SPDX-License-Identifier: MIT
#include "protocol.h"

#include <QDate>

namespace hv::clocksim {

int argumentCount(std::uint8_t code)
{
    switch (code) {
    case ReadDevice:
    case ResyncNow:
    case FactoryDefaults:
        return 0;
    case SetTime:
    case SetDate:
    case ResyncTime:
        return 3;
    case TimeZoneCode:
    case AutoDst:
    case SmpteModeCode:
    case SmpteWindowCode:
    case SmpteDateCode:
    case SecondOffsetOrStep5ms:
    case MilliOffsetOrStepHour:
    case Kr1Format:
    case ResyncEnable:
    case TimeCodeKind:
    case DisplayFormat:
    case PolarityOrGnss:
        return 1;
    case DstHeader:
        return kDstHeaderBytes;
    default:
        break;
    }
    if (code >= Relay1 && code <= Relay4)
        return 2;
    if (code >= DstPart1 && code <= DstPart3)
        return kDstPartBytes;
    return -1;
}

bool zoneOffsetMinutes(std::uint8_t zoneCode, int *minutes)
{
    const int hours = zoneCode & 0x0F;
    const bool east = (zoneCode & 0x10) != 0;
    const bool half = (zoneCode & 0x20) != 0;
    if ((zoneCode & 0xC0) != 0 || hours > 12 || (hours == 12 && half))
        return false;
    // UTC is 0; "east by zero hours" is not a zone.
    if (east && hours == 0 && !half)
        return false;
    const int magnitude = hours * 60 + (half ? 30 : 0);
    *minutes = east ? magnitude : -magnitude;
    return true;
}

QString zoneText(std::uint8_t zoneCode)
{
    int minutes = 0;
    if (!zoneOffsetMinutes(zoneCode, &minutes))
        return QStringLiteral("?");
    if (minutes == 0)
        return QStringLiteral("0");
    const int magnitude = minutes < 0 ? -minutes : minutes;
    QString text = minutes < 0 ? QStringLiteral("-") : QStringLiteral("+");
    text += QString::number(magnitude / 60);
    if (magnitude % 60 != 0)
        text += QStringLiteral(".5");
    return text;
}

namespace {

QDate nthSunday(int year, int month, int n)
{
    const QDate first(year, month, 1);
    const int toSunday = (7 - first.dayOfWeek()) % 7; // dayOfWeek: Monday 1 .. Sunday 7
    return first.addDays(toSunday + 7 * (n - 1));
}

} // namespace

bool summerTimeActive(const QDateTime &standardLocal)
{
    const int year = standardLocal.date().year();
    const QDateTime begin(nthSunday(year, 3, 2), QTime(2, 0), Qt::UTC);
    const QDateTime end(nthSunday(year, 11, 1), QTime(2, 0), Qt::UTC);
    return standardLocal >= begin && standardLocal < end;
}

QByteArray timeFrame(const TimePayload &payload)
{
    QByteArray frame;
    frame.reserve(kTimeFrameSize);
    frame.append(char(kTimeStart));
    for (std::uint8_t b : payload)
        frame.append(char(b));
    frame.append(char(kTimeEnd));
    return frame;
}

QByteArray dumpFrame(const DumpPayload &payload)
{
    QByteArray frame;
    frame.reserve(kDumpFrameSize);
    frame.append(char(kDumpStart));
    for (std::uint8_t b : payload)
        frame.append(char(b));
    frame.append(char(kDumpEnd));
    return frame;
}

std::uint8_t gnssChecksum(const QByteArray &lettersAndPayload)
{
    std::uint8_t sum = 0;
    for (char c : lettersAndPayload)
        sum = std::uint8_t(sum ^ std::uint8_t(c));
    return sum;
}

QString hexBytes(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

} // namespace hv::clocksim
