#include "timereport.h"

#include <limits>

namespace hv::reports {

namespace {
// Array indices of the time payload's fields (payload position p is index p - 1).
constexpr std::size_t Seconds = 5;
constexpr std::size_t Day = 6;
constexpr std::size_t Month = 7;
constexpr std::size_t Year = 8;
constexpr std::size_t Hours = 9;
constexpr std::size_t Minutes = 10;
constexpr std::size_t Satellites = 11;
} // namespace

QString twoDigit(int value)
{
    return QString::number(value).rightJustified(2, QLatin1Char('0'));
}

ClockText clockText(const link::TimePayload &payload)
{
    const QChar colon(QLatin1Char(':'));
    const QChar dash(QLatin1Char('-'));
    ClockText text;
    text.time = twoDigit(payload[Hours]) + colon + twoDigit(payload[Minutes]) + colon +
                twoDigit(payload[Seconds]);
    text.date = twoDigit(payload[Month]) + dash + twoDigit(payload[Day]) + dash +
                QStringLiteral("20") + twoDigit(payload[Year]);
    return text;
}

QString displayText(const ClockText &text)
{
    return text.date + QStringLiteral("     ") + text.time;
}

QString satelliteText(const link::TimePayload &payload)
{
    return QString::number(payload[Satellites]);
}

std::optional<bool> countDown(std::int16_t &counter, std::int16_t rate)
{
    if (counter == std::numeric_limits<std::int16_t>::min())
        return std::nullopt;
    counter = static_cast<std::int16_t>(counter - 1);
    if (counter != 0)
        return false;
    counter = rate;
    return true;
}

} // namespace hv::reports
