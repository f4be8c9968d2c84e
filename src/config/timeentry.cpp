// SPDX-License-Identifier: MIT
#include "timeentry.h"

#include "link/commandcodes.h"
#include "link/commandframe.h"
#include "link/typednumber.h"

#include <cmath>
#include <cstdint>

namespace hv::config {

namespace {

constexpr int FieldCount = 3;
constexpr int FieldWidth = 2;
constexpr int TypedLength = FieldCount * FieldWidth;

double field(const QString &text, int index)
{
    return hv::link::leadingNumber(QStringView(text).mid(index * FieldWidth, FieldWidth));
}

// Every value here has already been brought into 0 to 99, so the rounded value fits a byte.
std::uint8_t toByte(double value)
{
    return static_cast<std::uint8_t>(hv::link::roundHalfEven(value));
}

// Caps a time field at `highest` and raises a negative one to 0.
double fitTimeField(double value, double highest)
{
    if (value > highest)
        return highest;
    if (value < 0.0)
        return 0.0;
    return value;
}

double monthLength(double &month, double year)
{
    if (month == 1 || month == 3 || month == 5 || month == 7 || month == 8 || month == 10 ||
        month == 12)
        return 31;
    if (month == 4 || month == 6 || month == 9 || month == 11)
        return 30;
    if (month == 2)
        return std::fmod(year, 4.0) == 0.0 ? 29 : 28;
    month = 1; // 0, 13 and above, negative or fractional: January
    return 31;
}

} // namespace

QByteArray typedTimeFrame(std::uint8_t code, const QString &text)
{
    if (text.size() != TypedLength)
        return {};
    const double hours = fitTimeField(field(text, 0), 23);
    const double minutes = fitTimeField(field(text, 1), 59);
    const double seconds = fitTimeField(field(text, 2), 59);
    return hv::link::commandFrame(code, {toByte(hours), toByte(minutes), toByte(seconds)});
}

QByteArray setTimeFrame(const QString &text)
{
    return typedTimeFrame(hv::link::code::SetTime, text);
}

QByteArray setDateFrame(const QString &text)
{
    if (text.size() != TypedLength)
        return {};
    double month = field(text, 0);
    double day = field(text, 1);
    double year = field(text, 2);

    // The order of these steps matters: the year fixes February, the month fixes the day's cap.
    // 0, and any day that would go out as 0 or could not be a byte ('-5', '.4'): the first.
    if (hv::link::roundHalfEven(day) <= 0)
        day = 1;
    if (year > 99)
        year = 99;
    if (year < 20)
        year = 20;
    const double length = monthLength(month, year);
    if (day > length)
        day = length;

    return hv::link::commandFrame(hv::link::code::SetDate,
                                  {toByte(day), toByte(month), toByte(year)});
}

} // namespace hv::config
