// SPDX-License-Identifier: MIT
#include "timereport.h"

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

std::optional<QTime> frameTime(const link::TimePayload &payload)
{
    if (!QTime::isValid(payload[Hours], payload[Minutes], payload[Seconds]))
        return std::nullopt;
    return QTime(payload[Hours], payload[Minutes], payload[Seconds]);
}

std::optional<QDate> frameDate(const link::TimePayload &payload)
{
    // The year byte counts within the century; only 0 to 99 names a year of this one.
    const int year = 2000 + payload[Year];
    if (payload[Year] > 99 || !QDate::isValid(year, payload[Month], payload[Day]))
        return std::nullopt;
    return QDate(year, payload[Month], payload[Day]);
}

ClockReport clockReport(const link::TimePayload &payload)
{
    const QChar colon(QLatin1Char(':'));
    const QChar dash(QLatin1Char('-'));
    ClockReport report;
    report.time = twoDigit(payload[Hours]) + colon + twoDigit(payload[Minutes]) + colon +
                  twoDigit(payload[Seconds]);
    report.date = twoDigit(payload[Month]) + dash + twoDigit(payload[Day]) + dash +
                  QStringLiteral("20") + twoDigit(payload[Year]);
    report.timeOfDay = frameTime(payload);
    report.day = frameDate(payload);
    report.midnight = payload[Hours] == 0 && payload[Minutes] == 0 && payload[Seconds] == 0;
    report.leapSecond = leapSecond(payload);
    return report;
}

bool leapSecond(const link::TimePayload &payload)
{
    const auto day = frameDate(payload);
    if (payload[Seconds] != 60 || payload[Hours] > 23 || !day)
        return false;
    const int minute = payload[Minutes];
    const bool zoneMinute = minute == 59 || minute == 29 || minute == 44 || minute == 14;
    return zoneMinute && (day->day() == day->daysInMonth() || day->day() == 1);
}

bool soundFrame(const link::TimePayload &payload, bool satellitesJudged)
{
    return (frameTime(payload) || leapSecond(payload)) && frameDate(payload) &&
           (!satellitesJudged || payload[Satellites] <= MostSatellites);
}

void DamagedFrames::add(std::chrono::steady_clock::time_point at, const QString &timeOfDay)
{
    m_at.push_back(at);
    m_lastAt = timeOfDay;
}

QString DamagedFrames::text(std::chrono::steady_clock::time_point now)
{
    while (!m_at.empty() && now - m_at.front() >= Window)
        m_at.pop_front();
    if (m_at.empty())
        return QString();
    return m_at.size() == 1
               ? QStringLiteral("1 damaged frame in the last minute; last at %1").arg(m_lastAt)
               : QStringLiteral("%1 damaged frames in the last minute; last at %2")
                     .arg(m_at.size())
                     .arg(m_lastAt);
}

QString displayText(const ClockReport &report)
{
    return report.date + QStringLiteral("     ") + report.time;
}

QString satelliteText(const link::TimePayload &payload)
{
    return QString::number(payload[Satellites]);
}

} // namespace hv::reports
