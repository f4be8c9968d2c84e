#include "pcclock_time.h"

#include <QDateTime>

namespace hv::reports {

namespace {

using std::chrono::milliseconds;
using std::chrono::system_clock;

// Digits at the given positions, and `separator` everywhere else, in a text of fixed length.
std::optional<QList<int>> fields(const QString &text, QChar separator, QList<int> widths)
{
    QList<int> values;
    int at = 0;
    for (int width : widths) {
        if (at > 0) {
            if (at >= text.size() || text.at(at) != separator)
                return std::nullopt;
            ++at;
        }
        int value = 0;
        for (int i = 0; i < width; ++i, ++at) {
            if (at >= text.size() || text.at(at) < QLatin1Char('0') ||
                text.at(at) > QLatin1Char('9'))
                return std::nullopt;
            value = value * 10 + (text.at(at).unicode() - '0');
        }
        values.append(value);
    }
    if (at != text.size())
        return std::nullopt;
    return values;
}

system_clock::time_point fromEpochMsecs(qint64 msecs)
{
    return system_clock::time_point(
        std::chrono::duration_cast<system_clock::duration>(milliseconds(msecs)));
}

qint64 toEpochMsecs(system_clock::time_point t)
{
    // Floor, not truncation, so times before 1970 still land on the right local second.
    return std::chrono::floor<milliseconds>(t.time_since_epoch()).count();
}

QString missingLocalTime(const QDate &date, const QTime &time)
{
    return QStringLiteral("%1 does not exist on %2 in the local time zone")
        .arg(time.toString(QStringLiteral("HH:mm:ss")),
             date.toString(QStringLiteral("MM-dd-yyyy")));
}

WantedTime refused(QString why)
{
    WantedTime w;
    w.refusal = std::move(why);
    return w;
}

} // namespace

ClockReadings ClockReadings::real()
{
    return {[] { return system_clock::now(); }, [] { return std::chrono::steady_clock::now(); }};
}

std::optional<QTime> parseTimeOfDay(const QString &hhmmss)
{
    const auto f = fields(hhmmss, QLatin1Char(':'), {2, 2, 2});
    if (!f || !QTime::isValid(f->at(0), f->at(1), f->at(2)))
        return std::nullopt;
    return QTime(f->at(0), f->at(1), f->at(2));
}

std::optional<QDate> parseDate(const QString &mmddyyyy)
{
    const auto f = fields(mmddyyyy, QLatin1Char('-'), {2, 2, 4});
    if (!f || !QDate::isValid(f->at(2), f->at(0), f->at(1)))
        return std::nullopt;
    return QDate(f->at(2), f->at(0), f->at(1));
}

WantedTime wantedForTimeOfDay(const QString &hhmmss, std::chrono::steady_clock::time_point asOf,
                              const ClockReadings &now)
{
    const auto time = parseTimeOfDay(hhmmss);
    if (!time)
        return refused(QStringLiteral("\"%1\" is not a time of day (HH:MM:SS)").arg(hhmmss));

    const QDate today =
        QDateTime::fromMSecsSinceEpoch(toEpochMsecs(now.system()), Qt::LocalTime).date();
    const QDateTime local(today, *time, Qt::LocalTime);
    if (!local.isValid())
        return refused(missingLocalTime(today, *time));

    WantedTime w;
    w.utc = fromEpochMsecs(local.toMSecsSinceEpoch()) +
            std::chrono::duration_cast<system_clock::duration>(now.steady() - asOf);
    return w;
}

WantedTime wantedForDate(const QString &mmddyyyy, const ClockReadings &now)
{
    const auto date = parseDate(mmddyyyy);
    if (!date)
        return refused(QStringLiteral("\"%1\" is not a calendar date (MM-DD-YYYY)").arg(mmddyyyy));

    const system_clock::time_point current = now.system();
    const qint64 currentMsecs = toEpochMsecs(current);
    const QDateTime localNow = QDateTime::fromMSecsSinceEpoch(currentMsecs, Qt::LocalTime);
    const QDateTime local(*date, localNow.time(), Qt::LocalTime);
    if (!local.isValid())
        return refused(missingLocalTime(*date, localNow.time()));

    // Move by whole local days (and any change of UTC offset), keeping the sub-millisecond part.
    WantedTime w;
    w.utc = current + std::chrono::duration_cast<system_clock::duration>(
                          milliseconds(local.toMSecsSinceEpoch() - currentMsecs));
    return w;
}

Status settingFailed(const QString &what, const QString &why)
{
    return Status::failure(QStringLiteral("Setting the PC's %1 failed: %2").arg(what, why));
}

} // namespace hv::reports
