// SPDX-License-Identifier: MIT
#include "reports/timereport.h"

#include <QTest>

using hv::link::TimePayload;
using namespace hv::reports;

namespace {

// A payload with the fields at positions 6 to 12 and distinct noise in the unused positions
// 1 to 5, so that a field read from the wrong position shows.
TimePayload timePayload(int sec, int day, int month, int year, int hour, int min, int sats)
{
    TimePayload p{91, 92, 93, 94, 95};
    const int fields[] = {sec, day, month, year, hour, min, sats};
    for (std::size_t i = 0; i < 7; ++i)
        p[5 + i] = static_cast<std::uint8_t>(fields[i]);
    return p;
}

} // namespace

Q_DECLARE_METATYPE(TimePayload)

class TestTimeReport : public QObject
{
    Q_OBJECT
private slots:
    void twoDigitForm_data();
    void twoDigitForm();
    void clockAndDisplayText_data();
    void clockAndDisplayText();
    void satelliteCount_data();
    void satelliteCount();
    void soundFrames_data();
    void soundFrames();
    void damagedFramesOfTheLastMinute();
};

void TestTimeReport::twoDigitForm_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << 0 << "00";
    QTest::newRow("one digit") << 5 << "05";
    QTest::newRow("nine") << 9 << "09";
    QTest::newRow("ten") << 10 << "10";
    QTest::newRow("two digits") << 42 << "42";
    QTest::newRow("99") << 99 << "99";
    QTest::newRow("100 gets three digits") << 100 << "100";
    QTest::newRow("123 gets three digits") << 123 << "123";
    QTest::newRow("largest byte") << 255 << "255";
}

void TestTimeReport::twoDigitForm()
{
    QFETCH(int, value);
    QFETCH(QString, text);
    QCOMPARE(twoDigit(value), text);
}

void TestTimeReport::clockAndDisplayText_data()
{
    QTest::addColumn<TimePayload>("payload");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QTime>("timeOfDay"); // invalid: the fields name no time of day
    QTest::addColumn<QDate>("day");       // invalid: the fields name no calendar day

    QTest::newRow("worked example")
        << timePayload(5, 9, 3, 25, 14, 7, 8) << "14:07:05"
        << "03-09-2025"
        << "03-09-2025     14:07:05" << QTime(14, 7, 5) << QDate(2025, 3, 9);
    QTest::newRow("every field distinct")
        << timePayload(58, 31, 12, 99, 23, 47, 11) << "23:47:58"
        << "12-31-2099"
        << "12-31-2099     23:47:58" << QTime(23, 47, 58) << QDate(2099, 12, 31);
    QTest::newRow("midnight, first day of 2000")
        << timePayload(0, 1, 1, 0, 0, 0, 0) << "00:00:00"
        << "01-01-2000"
        << "01-01-2000     00:00:00" << QTime(0, 0, 0) << QDate(2000, 1, 1);
    QTest::newRow("leap day") << timePayload(0, 29, 2, 24, 12, 0, 0) << "12:00:00"
                              << "02-29-2024"
                              << "02-29-2024     12:00:00" << QTime(12, 0, 0) << QDate(2024, 2, 29);
    QTest::newRow("minutes byte 123") << timePayload(5, 9, 3, 25, 14, 123, 8) << "14:123:05"
                                      << "03-09-2025"
                                      << "03-09-2025     14:123:05" << QTime() << QDate(2025, 3, 9);
    QTest::newRow("hour 24") << timePayload(0, 9, 3, 25, 24, 0, 8) << "24:00:00"
                             << "03-09-2025"
                             << "03-09-2025     24:00:00" << QTime() << QDate(2025, 3, 9);
    QTest::newRow("year byte 100") << timePayload(5, 9, 3, 100, 14, 7, 8) << "14:07:05"
                                   << "03-09-20100"
                                   << "03-09-20100     14:07:05" << QTime(14, 7, 5) << QDate();
    QTest::newRow("30 February") << timePayload(5, 30, 2, 25, 14, 7, 8) << "14:07:05"
                                 << "02-30-2025"
                                 << "02-30-2025     14:07:05" << QTime(14, 7, 5) << QDate();
    QTest::newRow("29 February outside a leap year")
        << timePayload(5, 29, 2, 25, 14, 7, 8) << "14:07:05"
        << "02-29-2025"
        << "02-29-2025     14:07:05" << QTime(14, 7, 5) << QDate();
    QTest::newRow("month 0") << timePayload(5, 9, 0, 25, 14, 7, 8) << "14:07:05"
                             << "00-09-2025"
                             << "00-09-2025     14:07:05" << QTime(14, 7, 5) << QDate();
}

void TestTimeReport::clockAndDisplayText()
{
    QFETCH(TimePayload, payload);
    QFETCH(QString, time);
    QFETCH(QString, date);
    QFETCH(QString, display);
    QFETCH(QTime, timeOfDay);
    QFETCH(QDate, day);

    const ClockReport report = clockReport(payload);
    QCOMPARE(report.time, time);
    QCOMPARE(report.date, date);
    QCOMPARE(displayText(report), display);
    QCOMPARE(report.timeOfDay.value_or(QTime()), timeOfDay);
    QCOMPARE(report.day.value_or(QDate()), day);
    QCOMPARE(report.midnight, time == QLatin1String("00:00:00"));
}

void TestTimeReport::satelliteCount_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("text");
    // No leading zero here, unlike the time fields.
    QTest::newRow("none") << 0 << "0";
    QTest::newRow("one digit") << 7 << "7";
    QTest::newRow("two digits") << 12 << "12";
    QTest::newRow("largest byte") << 255 << "255";
}

void TestTimeReport::satelliteCount()
{
    QFETCH(int, count);
    QFETCH(QString, text);
    QCOMPARE(satelliteText(timePayload(5, 9, 3, 25, 14, 7, count)), text);
}

void TestTimeReport::soundFrames_data()
{
    QTest::addColumn<TimePayload>("payload");
    QTest::addColumn<bool>("satellitesJudged"); // the clock's model reports a count
    QTest::addColumn<bool>("sound");
    QTest::addColumn<bool>("leap");
    QTest::newRow("sound") << timePayload(5, 9, 3, 25, 14, 7, 8) << true << true << false;
    QTest::newRow("last second of a leap year")
        << timePayload(59, 31, 12, 24, 23, 59, 99) << true << true << false;
    QTest::newRow("leap day") << timePayload(0, 29, 2, 24, 12, 0, 0) << true << true << false;
    QTest::newRow("minute 96") << timePayload(5, 9, 3, 25, 14, 96, 8) << true << false << false;
    QTest::newRow("hour 24") << timePayload(5, 9, 3, 25, 24, 7, 8) << true << false << false;
    QTest::newRow("month 0") << timePayload(5, 9, 0, 25, 14, 7, 8) << true << false << false;
    QTest::newRow("month 13") << timePayload(5, 9, 13, 25, 14, 7, 8) << true << false << false;
    QTest::newRow("day 0") << timePayload(5, 0, 3, 25, 14, 7, 8) << true << false << false;
    QTest::newRow("31 April") << timePayload(5, 31, 4, 25, 14, 7, 8) << true << false << false;
    QTest::newRow("29 February outside a leap year")
        << timePayload(5, 29, 2, 25, 14, 7, 8) << true << false << false;
    QTest::newRow("year byte 100") << timePayload(5, 9, 3, 100, 14, 7, 8) << true << false << false;

    // The satellite byte is judged only for a model that reports a count.
    QTest::newRow("213 satellites")
        << timePayload(5, 9, 3, 25, 14, 7, 213) << true << false << false;
    QTest::newRow("100 satellites")
        << timePayload(5, 9, 3, 25, 14, 7, 100) << true << false << false;
    QTest::newRow("byte 255 of a model without a receiver")
        << timePayload(5, 9, 3, 25, 14, 7, 255) << false << true << false;
    QTest::newRow("a bad time is bad for any model")
        << timePayload(5, 9, 3, 25, 24, 7, 255) << false << false << false;

    // 23:59:60 UTC as the clock's zone shows it: minute 59 (whole hours), 29 (half hours),
    // 44 or 14 (quarter hours), on a month's last day or, east of UTC, the next month's first.
    QTest::newRow("leap second in UTC, 31 December")
        << timePayload(60, 31, 12, 16, 23, 59, 9) << true << true << true;
    QTest::newRow("leap second at -5, 30 June")
        << timePayload(60, 30, 6, 15, 18, 59, 9) << true << true << true;
    QTest::newRow("leap second at +5.5, 1 July")
        << timePayload(60, 1, 7, 15, 5, 29, 9) << true << true << true;
    QTest::newRow("leap second at +5.75, 1 January")
        << timePayload(60, 1, 1, 17, 5, 44, 9) << true << true << true;
    QTest::newRow("leap second at -3.25, 31 March")
        << timePayload(60, 31, 3, 25, 20, 14, 9) << true << true << true;
    QTest::newRow("second 60 in mid-month")
        << timePayload(60, 9, 3, 25, 14, 59, 8) << true << false << false;
    QTest::newRow("second 60 after minute 7")
        << timePayload(60, 31, 12, 16, 23, 7, 8) << true << false << false;
    QTest::newRow("second 60 of hour 24")
        << timePayload(60, 31, 12, 16, 24, 59, 8) << true << false << false;
    QTest::newRow("second 61") << timePayload(61, 31, 12, 16, 23, 59, 8) << true << false << false;
    QTest::newRow("second 60 on 31 April")
        << timePayload(60, 31, 4, 25, 23, 59, 8) << true << false << false;
    QTest::newRow("leap second with a bad satellite byte")
        << timePayload(60, 31, 12, 16, 23, 59, 200) << true << false << true;
}

void TestTimeReport::soundFrames()
{
    QFETCH(TimePayload, payload);
    QFETCH(bool, satellitesJudged);
    QFETCH(bool, sound);
    QFETCH(bool, leap);
    QCOMPARE(soundFrame(payload, satellitesJudged), sound);
    QCOMPARE(leapSecond(payload), leap);
    // A leap second is shown as the clock sends it, with no time of day to step or feed on.
    const ClockReport report = clockReport(payload);
    QCOMPARE(report.leapSecond, leap);
    if (leap) {
        QVERIFY(!report.timeOfDay);
        QVERIFY(report.time.endsWith(QLatin1String(":60")));
    }
}

void TestTimeReport::damagedFramesOfTheLastMinute()
{
    using std::chrono::seconds;
    const std::chrono::steady_clock::time_point t0{seconds(1000)};
    DamagedFrames damaged;
    QCOMPARE(damaged.text(t0), QString());
    damaged.add(t0, QStringLiteral("14:07:08"));
    QCOMPARE(damaged.text(t0),
             QStringLiteral("1 damaged frame in the last minute; last at 14:07:08"));
    damaged.add(t0 + seconds(20), QStringLiteral("14:07:28"));
    damaged.add(t0 + seconds(59), QStringLiteral("14:08:07"));
    QCOMPARE(damaged.text(t0 + seconds(59)),
             QStringLiteral("3 damaged frames in the last minute; last at 14:08:07"));
    // A minute after a frame it no longer counts.
    QCOMPARE(damaged.text(t0 + seconds(60)),
             QStringLiteral("2 damaged frames in the last minute; last at 14:08:07"));
    QCOMPARE(damaged.text(t0 + seconds(118)),
             QStringLiteral("1 damaged frame in the last minute; last at 14:08:07"));
    QCOMPARE(damaged.text(t0 + seconds(119)), QString());
}

QTEST_GUILESS_MAIN(TestTimeReport)
#include "test_timereport.moc"
