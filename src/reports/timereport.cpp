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

ClockReport clockReport(const link::TimePayload &payload)
{
    const QChar colon(QLatin1Char(':'));
    const QChar dash(QLatin1Char('-'));
    const int hours = payload[Hours];
    const int minutes = payload[Minutes];
    const int seconds = payload[Seconds];
    const int day = payload[Day];
    const int month = payload[Month];
    // The year byte counts within the century; only 0 to 99 names a year of this one.
    const int year = payload[Year] < 100 ? 2000 + payload[Year] : 0;

    ClockReport report;
    report.time = twoDigit(hours) + colon + twoDigit(minutes) + colon + twoDigit(seconds);
    report.date = twoDigit(month) + dash + twoDigit(day) + dash + QStringLiteral("20") +
                  twoDigit(payload[Year]);
    if (QTime::isValid(hours, minutes, seconds))
        report.timeOfDay = QTime(hours, minutes, seconds);
    if (year != 0 && QDate::isValid(year, month, day))
        report.day = QDate(year, month, day);
    report.midnight = hours == 0 && minutes == 0 && seconds == 0;
    return report;
}

QString displayText(const ClockReport &report)
{
    return report.date + QStringLiteral("     ") + report.time;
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
