// SPDX-License-Identifier: MIT
#include "timeentry.h"

#include "common/typednumber.h"
#include "link/commandcodes.h"
#include "link/commandframe.h"

#include <cmath>
#include <cstdint>

namespace hv::config {

namespace {

constexpr int FieldCount = 3;
constexpr int FieldWidth = 2;
constexpr int TypedLength = FieldCount * FieldWidth;

// One two-character field as typed and as read by the typed-number rule.
struct Field
{
    QStringView typed;
    double read;
};

Field field(const QString &text, int index)
{
    const QStringView typed = QStringView(text).mid(index * FieldWidth, FieldWidth);
    return {typed, hv::leadingNumber(typed)};
}

QStringView trimmedBlanks(QStringView text)
{
    while (!text.isEmpty() && (text.front() == u' ' || text.front() == u'\t'))
        text = text.mid(1);
    while (!text.isEmpty() && (text.back() == u' ' || text.back() == u'\t'))
        text.chop(1);
    return text;
}

// A field that is a number and nothing else, blanks around it aside ("07", " 7", "-5", ".6").
bool plainNumber(QStringView typed)
{
    QStringView t = trimmedBlanks(typed);
    if (!t.isEmpty() && (t.front() == u'+' || t.front() == u'-'))
        t = t.mid(1);
    bool digit = false;
    bool point = false;
    for (const QChar c : t) {
        if (c >= u'0' && c <= u'9')
            digit = true;
        else if (c == u'.' && !point)
            point = true;
        else
            return false;
    }
    return digit;
}

// How a note shows a typed field: a number as typed, anything else between quotes.
QString shown(const Field &f)
{
    if (plainNumber(f.typed))
        return trimmedBlanks(f.typed).toString();
    return u'\'' + f.typed.toString() + u'\'';
}

// Whether the byte sent is the field as typed: the same number, and nothing but the number.
bool sentAsTyped(const Field &f, int sent)
{
    return plainNumber(f.typed) && f.read == sent;
}

// Every value here has already been brought into 0 to 99, so the rounded value fits a byte.
std::uint8_t toByte(double value)
{
    return static_cast<std::uint8_t>(hv::roundHalfEven(value));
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

// The months' names for notes: the panel speaks English whatever the desktop's language.
const char *const MonthNames[] = {"January",   "February", "March",    "April",
                                  "May",       "June",     "July",     "August",
                                  "September", "October",  "November", "December"};

QString monthName(int month)
{
    return QLatin1String(MonthNames[month - 1]);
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

QString wrongLength(const QString &format)
{
    return QStringLiteral("SEND sends nothing until the box holds %1 characters (%2)")
        .arg(TypedLength)
        .arg(format);
}

// The hint: each change on a line of its own, then what the clock will be set to.
QString noteFor(const TypedEntry &entry)
{
    if (entry.changes.isEmpty())
        return {};
    return entry.changes.join(u'\n') + QStringLiteral("\nSEND will set the clock to ") + entry.sent;
}

// The time fields as they go out, with the changes made to them.
TypedEntry fitTime(const QString &text)
{
    TypedEntry entry;
    if (text.size() != TypedLength) {
        entry.note = wrongLength(QStringLiteral("HHMMSS"));
        return entry;
    }
    const char *const names[] = {"hours", "minutes", "seconds"};
    const double highest[] = {23, 59, 59};
    for (int i = 0; i < FieldCount; ++i) {
        const Field f = field(text, i);
        const int sent = toByte(fitTimeField(f.read, highest[i]));
        entry.values[static_cast<std::size_t>(i)] = sent;
        if (!sentAsTyped(f, sent))
            entry.changes << QStringLiteral("%1 %2 read as %3")
                                 .arg(QLatin1String(names[i]), shown(f))
                                 .arg(sent);
    }
    entry.sent = QStringLiteral("%1:%2:%3")
                     .arg(entry.values[0], 2, 10, QLatin1Char('0'))
                     .arg(entry.values[1], 2, 10, QLatin1Char('0'))
                     .arg(entry.values[2], 2, 10, QLatin1Char('0'));
    return entry;
}

QByteArray timeFrame(std::uint8_t code, const TypedEntry &fitted)
{
    return hv::link::commandFrame(code, {static_cast<std::uint8_t>(fitted.values[0]),
                                         static_cast<std::uint8_t>(fitted.values[1]),
                                         static_cast<std::uint8_t>(fitted.values[2])});
}

} // namespace

TypedEntry typedTime(const QString &text)
{
    TypedEntry entry = fitTime(text);
    if (text.size() == TypedLength) {
        entry.frame = timeFrame(hv::link::code::SetTime, entry);
        entry.note = noteFor(entry);
    }
    return entry;
}

QByteArray typedTimeFrame(std::uint8_t code, const QString &text)
{
    if (text.size() != TypedLength)
        return {};
    return timeFrame(code, fitTime(text));
}

QByteArray setTimeFrame(const QString &text)
{
    return typedTime(text).frame;
}

TypedEntry typedDate(const QString &text)
{
    TypedEntry entry;
    if (text.size() != TypedLength) {
        entry.note = wrongLength(QStringLiteral("MMDDYY"));
        return entry;
    }
    const Field typedMonth = field(text, 0);
    const Field typedDay = field(text, 1);
    const Field typedYear = field(text, 2);
    double month = typedMonth.read;
    double day = typedDay.read;
    double year = typedYear.read;

    // The order of these steps matters: the year fixes February, the month fixes the day's cap.
    // 0, and any day that would go out as 0 or could not be a byte ('-5', '.4'): the first.
    const bool dayRaised = hv::roundHalfEven(day) <= 0;
    if (dayRaised)
        day = 1;
    if (year > 99)
        year = 99;
    if (year < 20)
        year = 20;
    const double length = monthLength(month, year);
    const bool notAMonth = month != typedMonth.read;
    const bool dayCapped = day > length;
    if (dayCapped)
        day = length;

    const int sentDay = toByte(day);
    const int sentMonth = toByte(month);
    const int sentYear = toByte(year);
    entry.values = {sentDay, sentMonth, sentYear};
    entry.frame =
        hv::link::commandFrame(hv::link::code::SetDate, {static_cast<std::uint8_t>(sentDay),
                                                         static_cast<std::uint8_t>(sentMonth),
                                                         static_cast<std::uint8_t>(sentYear)});
    entry.sent = QStringLiteral("%1 %2 20%3").arg(sentDay).arg(monthName(sentMonth)).arg(sentYear);

    // In the order the fields were typed: month, day, year.
    if (notAMonth)
        entry.changes << QStringLiteral("month %1 is not a month: SEND will send %2")
                             .arg(shown(typedMonth), monthName(sentMonth));
    else if (!sentAsTyped(typedMonth, sentMonth))
        entry.changes
            << QStringLiteral("month %1 read as %2").arg(shown(typedMonth)).arg(sentMonth);

    if (dayRaised) {
        entry.changes << QStringLiteral("day %1 is not a day: SEND will send %2")
                             .arg(shown(typedDay))
                             .arg(sentDay);
    } else if (dayCapped) {
        const QString in =
            sentMonth == 2 ? QStringLiteral("February 20%1").arg(sentYear) : monthName(sentMonth);
        entry.changes << QStringLiteral("day %1 is not in %2: SEND will send %3")
                             .arg(shown(typedDay), in)
                             .arg(sentDay);
    } else if (!sentAsTyped(typedDay, sentDay)) {
        entry.changes << QStringLiteral("day %1 read as %2").arg(shown(typedDay)).arg(sentDay);
    }

    if (!sentAsTyped(typedYear, sentYear))
        entry.changes << QStringLiteral("year %1 read as 20%2").arg(shown(typedYear)).arg(sentYear);

    entry.note = noteFor(entry);
    return entry;
}

QByteArray setDateFrame(const QString &text)
{
    return typedDate(text).frame;
}

} // namespace hv::config
