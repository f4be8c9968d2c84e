// SPDX-License-Identifier: MIT
#include "reports/pcclock_time.h"

#include <QDateTime>
#include <QTest>

using namespace hv::reports;
using std::chrono::microseconds;
using std::chrono::milliseconds;
using std::chrono::steady_clock;
using std::chrono::system_clock;

namespace {

// Zones as POSIX rules, so the tests need no zone database.
const char *const Utc = "UTC0";
// POSIX offsets are reversed in sign: CET-1 is one hour ahead of UTC. Summer time runs from the
// last Sunday of March to the last Sunday of October, which makes 30 March the spring change in
// 2025.
const char *const Berlin = "CET-1CEST,M3.5.0,M10.5.0/3";
// Five hours behind UTC in winter, with summer time from the second Sunday of March. In 2025 that
// is 9 March, the date several rows use.
const char *const NewYork = "EST5EDT,M3.2.0,M11.1.0";

// An arbitrary instant. Steady readings in the rows are built from it, so just the difference from
// it matters.
const steady_clock::time_point AsOf = steady_clock::time_point(std::chrono::seconds(5000));

// Takes the microseconds apart from the text, which carries milliseconds at the finest. The text
// must be a valid UTC time, so an empty wantedUtc may not be passed here; the tests return before
// that can happen.
system_clock::time_point at(const QString &isoUtc, microseconds extra = microseconds(0))
{
    const QDateTime t = QDateTime::fromString(isoUtc, Qt::ISODateWithMs);
    Q_ASSERT(t.isValid() && t.timeSpec() == Qt::UTC);
    return system_clock::time_point(milliseconds(t.toMSecsSinceEpoch())) + extra;
}

// Microsecond-exact text, so a failed comparison shows both instants readably.
QString iso(system_clock::time_point t)
{
    const auto us = std::chrono::duration_cast<microseconds>(t.time_since_epoch()).count();
    // Integer division cuts towards zero, so instants before 1970 need rounding down by hand. For
    // -1 us this gives (-1 - 999) / 1000 = -1 ms, and the remainder is +999 us instead of a
    // negative number.
    const qint64 ms = us >= 0 ? us / 1000 : (us - 999) / 1000;
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs) +
           QStringLiteral("+%1us").arg(us - ms * 1000);
}

// The lambdas capture by value and return the same instant however often they are read, so a
// result cannot depend on how long the test takes.
ClockReadings fixed(system_clock::time_point system, steady_clock::time_point steady)
{
    return {[system] { return system; }, [steady] { return steady; }};
}

} // namespace

// The wanted PC time from the clock's texts, in the platform's local time.
class TestPcClockTime : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls cleanup() after each row, also after one that failed, so an early return from
    // a QVERIFY cannot leave the row's zone behind for the next.
    void cleanup() { restoreZone(); }

    void timeOfDay_data();
    void timeOfDay();
    void date_data();
    void date();

private:
    void useZone(const QByteArray &tz)
    {
        // Saves the zone just once until restoreZone() runs; a second call in the same row would
        // otherwise save the test's own zone as the original.
        if (!m_savedZone)
            m_savedZone = qgetenv("TZ");
        qputenv("TZ", tz);
    }
    void restoreZone()
    {
        if (!m_savedZone)
            return;
        // qgetenv() gives an empty value both for an unset variable and for one set to nothing, so
        // both cases are restored by removing TZ.
        if (m_savedZone->isEmpty())
            qunsetenv("TZ");
        else
            qputenv("TZ", *m_savedZone);
        m_savedZone.reset();
    }

    // Empty while there is nothing to restore. That differs from holding an empty value, which
    // means a zone was changed and TZ had no content before.
    std::optional<QByteArray> m_savedZone;
};

void TestPcClockTime::timeOfDay_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QString>("nowUtc");
    QTest::addColumn<int>("elapsedMs");
    QTest::addColumn<QTime>("time");
    QTest::addColumn<QString>("wantedUtc"); // empty: refused

    const QString now = QStringLiteral("2025-03-09T10:00:00.250Z");
    // The .250 of now does not reach the result, because the clock's time names a whole second and
    // elapsed time is counted from asOf alone.
    QTest::newRow("today at the time, sub-second of now dropped")
        << QByteArray(Utc) << now << 0 << QTime(14, 7, 5) << "2025-03-09T14:07:05.000Z";
    // 1500 ms passed between asOf and the setting, so 14:07:05 has become 14:07:06.500 by the time
    // it is applied.
    QTest::newRow("time since asOf is added")
        << QByteArray(Utc) << now << 1500 << QTime(14, 7, 5) << "2025-03-09T14:07:06.500Z";
    QTest::newRow("earlier than now goes back")
        << QByteArray(Utc) << now << 10 << QTime(0, 0, 1) << "2025-03-09T00:00:01.010Z";
    QTest::newRow("last second of the day")
        << QByteArray(Utc) << now << 0 << QTime(23, 59, 59) << "2025-03-09T23:59:59.000Z";
    // 23:30 UTC is already the 9th in Berlin: the local date is kept, not the UTC one.
    QTest::newRow("local date ahead of UTC") << QByteArray(Berlin) << "2025-03-08T23:30:00.000Z"
                                             << 0 << QTime(14, 7, 5) << "2025-03-09T13:07:05.000Z";
    // 02:00 UTC on the 10th is still the 9th in New York, already on summer time.
    QTest::newRow("local date behind UTC, summer time")
        << QByteArray(NewYork) << "2025-03-10T02:00:00.000Z" << 0 << QTime(14, 7, 5)
        << "2025-03-09T18:07:05.000Z";
    // Berlin is two hours ahead of UTC in July, so 14:07:05 local is 12:07:05 UTC.
    QTest::newRow("summer offset applies") << QByteArray(Berlin) << "2025-07-01T12:00:00.000Z" << 0
                                           << QTime(14, 7, 5) << "2025-07-01T12:07:05.000Z";
    // On this date local clocks go from 02:00 straight to 03:00, so 02:30 does not exist and is
    // refused instead of being moved.
    QTest::newRow("hour skipped by summer time is refused")
        << QByteArray(Berlin) << "2025-03-30T10:00:00.000Z" << 0 << QTime(2, 30, 0) << QString();
    QTest::newRow("no time at all is refused")
        << QByteArray(Utc) << now << 0 << QTime() << QString();
}

void TestPcClockTime::timeOfDay()
{
    QFETCH(QByteArray, zone);
    QFETCH(QString, nowUtc);
    QFETCH(int, elapsedMs);
    QFETCH(QTime, time);
    QFETCH(QString, wantedUtc);
    // Must come before the conversion below, which depends on the platform's local zone.
    useZone(zone);

    const WantedTime w =
        wantedForTimeOfDay(time, AsOf, fixed(at(nowUtc), AsOf + milliseconds(elapsedMs)));

    // The refused rows have to return here, before at() is given an empty text and before w.utc is
    // read without a value.
    if (wantedUtc.isEmpty()) {
        QVERIFY(!w.ok());
        QVERIFY(!w.refusal.isEmpty());
        // An invalid time has no text to look for, so the message is checked for the time only
        // when there is one.
        if (time.isValid())
            QVERIFY2(w.refusal.contains(time.toString(QStringLiteral("HH:mm:ss"))),
                     qPrintable(w.refusal));
        return;
    }
    QVERIFY2(w.ok(), qPrintable(w.refusal));
    QCOMPARE(iso(*w.utc), iso(at(wantedUtc)));
}

void TestPcClockTime::date_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QString>("nowUtc");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("wantedUtc"); // empty: refused

    const QString now = QStringLiteral("2025-03-09T14:07:05.250Z");
    QTest::newRow("time of day kept to the millisecond")
        << QByteArray(Utc) << now << QDate(2024, 12, 31) << "2024-12-31T14:07:05.250Z";
    QTest::newRow("same date is no change") << QByteArray(Utc) << now << QDate(2025, 3, 9) << now;
    QTest::newRow("leap day") << QByteArray(Utc) << now << QDate(2024, 2, 29)
                              << "2024-02-29T14:07:05.250Z";
    // 10:00 in winter stays 10:00 in summer, so UTC moves by one hour less than the days.
    QTest::newRow("into summer time keeps the local hour")
        << QByteArray(Berlin) << "2025-01-15T09:00:00.000Z" << QDate(2025, 7, 15)
        << "2025-07-15T08:00:00.000Z";
    // 23:30 UTC on the 8th is 00:30 on the 9th in Berlin. Moved to the 10th it is still 00:30
    // there, which is 23:30 UTC on the 9th.
    QTest::newRow("local time of day, not UTC's")
        << QByteArray(Berlin) << "2025-03-08T23:30:00.000Z" << QDate(2025, 3, 10)
        << "2025-03-09T23:30:00.000Z";
    // 01:30 UTC is 02:30 in Berlin on the 29th; on the 30th that half hour falls in the skipped
    // hour.
    QTest::newRow("time of day missing on the new date is refused")
        << QByteArray(Berlin) << "2025-03-29T01:30:00.000Z" << QDate(2025, 3, 30) << QString();
    QTest::newRow("no date at all is refused") << QByteArray(Utc) << now << QDate() << QString();
}

void TestPcClockTime::date()
{
    QFETCH(QByteArray, zone);
    QFETCH(QString, nowUtc);
    QFETCH(QDate, date);
    QFETCH(QString, wantedUtc);
    useZone(zone);

    // A sub-millisecond part of now must survive the move to the new date.
    const microseconds extra(123);
    // Unlike the time of day, a date takes no asOf: the PC's own time of day is kept, so there is
    // no elapsed time to add.
    const WantedTime w = wantedForDate(date, fixed(at(nowUtc, extra), AsOf));

    if (wantedUtc.isEmpty()) {
        QVERIFY(!w.ok());
        QVERIFY(!w.refusal.isEmpty());
        if (date.isValid())
            QVERIFY2(w.refusal.contains(date.toString(QStringLiteral("MM-dd-yyyy"))),
                     qPrintable(w.refusal));
        return;
    }
    QVERIFY2(w.ok(), qPrintable(w.refusal));
    // Adds the same 123 us to the expected instant, so a result cut to milliseconds fails here.
    QCOMPARE(iso(*w.utc), iso(at(wantedUtc, extra)));
}

QTEST_GUILESS_MAIN(TestPcClockTime)
#include "test_pcclock_time.moc"
