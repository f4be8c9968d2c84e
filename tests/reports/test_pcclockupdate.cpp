// SPDX-License-Identifier: MIT
#include "reports/pcclockupdate.h"

#include "recorders.h"
#include "wire.h"

#include <QTest>

#include <algorithm>

using hv::link::TimePayload;
using namespace hv::reports;
using std::chrono::milliseconds;
using std::chrono::steady_clock;

namespace {

// Arguments follow the order of the fields in the payload, with the date between the seconds and
// the hour, not the usual reading order. The year has two digits: 25 stands for 2025.
TimePayload payload(int sec, int day, int month, int year, int hour, int min)
{
    const QByteArray bytes = hv::wire::timePayload(sec, day, month, year, hour, min, 8);
    TimePayload p{};
    // Copies as many bytes as the builder returned, so that must not be more than TimePayload
    // holds; std::copy does not check the destination.
    std::copy(bytes.begin(), bytes.end(), p.begin());
    return p;
}

// Field positions within the payload, for corrupting one byte.
enum Field { Seconds = 5, Day, Month, Year, Hours, Minutes };

// Takes the frame by value and returns the changed copy, so a good frame can serve several rows.
// The Field value is used directly as an index: Seconds is byte 5 and Minutes byte 10.
TimePayload corrupted(TimePayload p, Field field, int value)
{
    p[field] = static_cast<std::uint8_t>(value);
    return p;
}

// An arbitrary steady instant; for confirmation, what counts is the gap added to it.
const steady_clock::time_point T0 = steady_clock::time_point{} + std::chrono::hours(1);

} // namespace

Q_DECLARE_METATYPE(TimePayload)

// Which frames may set the PC's clock, and what reaches it when one does.
class TestPcClockUpdate : public QObject
{
    Q_OBJECT
private slots:
    void frameConfirmsTheNext_data();
    void frameConfirmsTheNext();
    void confirmationNeedsTheFrameJustBefore();
    void dueUpdate_data();
    void dueUpdate();
    void frameToPcClock_data();
    void frameToPcClock();
};

// A frame is confirmed when its time is exactly one second after the frame before it and it also
// arrived about a second later. The rows vary one of these conditions at a time, or both together.
void TestPcClockUpdate::frameConfirmsTheNext_data()
{
    QTest::addColumn<TimePayload>("first");
    QTest::addColumn<TimePayload>("second");
    QTest::addColumn<int>("gapMs");
    QTest::addColumn<bool>("confirmed");

    const TimePayload p = payload(5, 9, 3, 25, 14, 7);
    QTest::newRow("next second") << p << payload(6, 9, 3, 25, 14, 7) << 1000 << true;
    // From here the second carries over into larger fields, so adding one to the seconds byte is
    // not enough; the step has to go through the calendar.
    QTest::newRow("minute end") << payload(59, 9, 3, 25, 14, 7) << payload(0, 9, 3, 25, 14, 8)
                                << 1000 << true;
    QTest::newRow("hour end") << payload(59, 9, 3, 25, 14, 59) << payload(0, 9, 3, 25, 15, 0)
                              << 1000 << true;
    QTest::newRow("day end") << payload(59, 9, 3, 25, 23, 59) << payload(0, 10, 3, 25, 0, 0) << 1000
                             << true;
    QTest::newRow("month end") << payload(59, 30, 4, 25, 23, 59) << payload(0, 1, 5, 25, 0, 0)
                               << 1000 << true;
    QTest::newRow("year end") << payload(59, 31, 12, 25, 23, 59) << payload(0, 1, 1, 26, 0, 0)
                              << 1000 << true;
    QTest::newRow("into the leap day")
        << payload(59, 28, 2, 24, 23, 59) << payload(0, 29, 2, 24, 0, 0) << 1000 << true;
    QTest::newRow("out of the leap day")
        << payload(59, 29, 2, 24, 23, 59) << payload(0, 1, 3, 24, 0, 0) << 1000 << true;
    // After 28 February 2025 comes 1 March, so a frame that names the 29th is no valid date and
    // cannot be confirmed.
    QTest::newRow("no leap day in 2025")
        << payload(59, 28, 2, 25, 23, 59) << payload(0, 29, 2, 25, 0, 0) << 1000 << false;
    // Together with the rows for gaps of 0 and 2000 ms, this fixes the arrival window: 600 and
    // 1400 ms must be inside it, 0 and 2000 outside.
    QTest::newRow("arrival a little late") << p << payload(6, 9, 3, 25, 14, 7) << 1400 << true;
    QTest::newRow("arrival a little early") << p << payload(6, 9, 3, 25, 14, 7) << 600 << true;

    // One damaged byte in the newer frame, field by field.
    const TimePayload next = payload(6, 9, 3, 25, 14, 7);
    // Seven is a valid second, but it is two after 5 and not one. The five rows after this also
    // give a time that exists, so a range check alone would not catch them.
    QTest::newRow("corrupt seconds") << p << corrupted(next, Seconds, 7) << 1000 << false;
    QTest::newRow("corrupt day") << p << corrupted(next, Day, 19) << 1000 << false;
    QTest::newRow("corrupt month") << p << corrupted(next, Month, 7) << 1000 << false;
    QTest::newRow("corrupt year") << p << corrupted(next, Year, 82) << 1000 << false;
    QTest::newRow("corrupt hours") << p << corrupted(next, Hours, 15) << 1000 << false;
    QTest::newRow("corrupt minutes") << p << corrupted(next, Minutes, 35) << 1000 << false;
    // Month 13 and, in the next row, minute 123 cannot be turned into a time at all; the answer
    // must be no rather than an error.
    QTest::newRow("corrupt into no date") << p << corrupted(next, Month, 13) << 1000 << false;
    QTest::newRow("corrupt into no time") << p << corrupted(next, Minutes, 123) << 1000 << false;
    // A damaged frame before a good one does not vouch for it either.
    QTest::newRow("corrupt predecessor")
        << corrupted(p, Year, 82) << payload(6, 9, 3, 25, 14, 7) << 1000 << false;

    // The arrival gap is right but the time did not move on, so the difference is 0 s instead of
    // 1.
    QTest::newRow("repeated frame") << p << p << 1000 << false;
    QTest::newRow("a second back") << p << payload(4, 9, 3, 25, 14, 7) << 1000 << false;
    // Time and arrival agree with each other here, yet the frame in between is missing, and a
    // frame two seconds back does not count as confirmation.
    QTest::newRow("two seconds on") << p << payload(7, 9, 3, 25, 14, 7) << 2000 << false;
    QTest::newRow("two seconds on, a second apart")
        << p << payload(7, 9, 3, 25, 14, 7) << 1000 << false;
    QTest::newRow("next second, but a gap of two")
        << p << payload(6, 9, 3, 25, 14, 7) << 2000 << false;
    // Frames that were held up and delivered together have correct times but arrive with no gap,
    // so their arrival says nothing about when the second began.
    QTest::newRow("next second, in one burst") << p << payload(6, 9, 3, 25, 14, 7) << 0 << false;
}

void TestPcClockUpdate::frameConfirmsTheNext()
{
    QFETCH(TimePayload, first);
    QFETCH(TimePayload, second);
    QFETCH(int, gapMs);
    QFETCH(bool, confirmed);

    // Each row gets a new object, since confirm() remembers the frame it was last given and judges
    // the next one against it.
    FrameConfirmation confirmation;
    QVERIFY2(!confirmation.confirm(first, T0), "the first frame has nothing to confirm it");
    QCOMPARE(confirmation.confirm(second, T0 + milliseconds(gapMs)), confirmed);
}

void TestPcClockUpdate::confirmationNeedsTheFrameJustBefore()
{
    // A damaged frame between two good ones breaks the chain for one frame only.
    FrameConfirmation c;
    const steady_clock::time_point t = T0;
    QVERIFY(!c.confirm(payload(1, 9, 3, 25, 14, 7), t));
    QVERIFY(c.confirm(payload(2, 9, 3, 25, 14, 7), t + milliseconds(1000)));
    // Refused because of its year, but still remembered as the latest frame.
    QVERIFY(!c.confirm(corrupted(payload(3, 9, 3, 25, 14, 7), Year, 82), t + milliseconds(2000)));
    // This good frame is compared with the damaged one, not with the good one two seconds back, so
    // it is refused as well. It then serves as predecessor for the next, which is confirmed.
    QVERIFY(!c.confirm(payload(4, 9, 3, 25, 14, 7), t + milliseconds(3000)));
    QVERIFY(c.confirm(payload(5, 9, 3, 25, 14, 7), t + milliseconds(4000)));
}

void TestPcClockUpdate::dueUpdate_data()
{
    QTest::addColumn<TimePayload>("frame");
    QTest::addColumn<QStringList>("set");      // what reached the clock, time first
    QTest::addColumn<QStringList>("failures"); // in the order they were reported

    QTest::newRow("time and date")
        << payload(5, 9, 3, 25, 14, 7) << QStringList{"14:07:05", "03-09-2025"} << QStringList();
    // At exactly 00:00:00 the time is left out and just the new date reaches the clock.
    QTest::newRow("midnight sets only the date")
        << payload(0, 1, 1, 26, 0, 0) << QStringList{"01-01-2026"} << QStringList();
    // The limit includes the build date: 15 June 2024 is accepted, while the last row, 14 June, is
    // refused.
    QTest::newRow("the build day itself")
        << payload(5, 15, 6, 24, 14, 7) << QStringList{"14:07:05", "06-15-2024"} << QStringList();
    // A zero year byte reads as 2000. The date check covers both settings, so neither time nor
    // date is sent and a single failure is reported.
    QTest::newRow("receiver without a fix")
        << payload(5, 1, 1, 0, 0, 0) << QStringList()
        << QStringList{"The clock reports 01-01-2000, earlier than this program; the PC clock "
                       "was left alone"};
    QTest::newRow("week-number rollover")
        << payload(5, 30, 10, 5, 14, 7) << QStringList()
        << QStringList{"The clock reports 10-30-2005, earlier than this program; the PC clock "
                       "was left alone"};
    QTest::newRow("a day before the build")
        << payload(5, 14, 6, 24, 14, 7) << QStringList()
        << QStringList{"The clock reports 06-14-2024, earlier than this program; the PC clock "
                       "was left alone"};
}

void TestPcClockUpdate::dueUpdate()
{
    QFETCH(TimePayload, frame);
    QFETCH(QStringList, set);
    QFETCH(QStringList, failures);

    // A fixed build date keeps the rows independent of the day the test itself is compiled.
    const QDate builtOn(2024, 6, 15);
    hv::test::RecordingPcClock clock;
    QStringList reported;
    // Keeps just the failures; a success passed to the callback is ignored, so the rows do not
    // depend on whether it is reported.
    updatePcClock(clock, clockReport(frame), T0, builtOn, [&](const hv::Status &s) {
        if (!s.ok())
            reported << s.description();
    });
    // The recorder keeps times and dates in separate lists. Joining them puts the time first
    // whichever call was made first, so this comparison does not check the order of the two calls.
    QCOMPARE(clock.times + clock.dates, set);
    QCOMPARE(reported, failures);
}

void TestPcClockUpdate::frameToPcClock_data()
{
    QTest::addColumn<TimePayload>("frame");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("set");     // what reached the clock; empty: nothing
    QTest::addColumn<QString>("failure"); // empty: success

    const TimePayload good = payload(5, 9, 3, 25, 14, 7);
    QTest::newRow("time") << good << "time"
                          << "14:07:05" << QString();
    QTest::newRow("date") << good << "date"
                          << "03-09-2025" << QString();
    // The minute byte is written out as it is, giving "14:123:05". That text is refused before the
    // clock is called, so the recorder stays empty.
    QTest::newRow("minute 123 sends no time")
        << payload(5, 9, 3, 25, 14, 123) << "time" << QString()
        << "Setting the PC's time failed: \"14:123:05\" is not a time of day (HH:MM:SS)";
    QTest::newRow("hour 24 sends no time")
        << payload(0, 9, 3, 25, 24, 0) << "time" << QString()
        << "Setting the PC's time failed: \"24:00:00\" is not a time of day (HH:MM:SS)";
    QTest::newRow("30 February sends no date")
        << payload(5, 30, 2, 25, 14, 7) << "date" << QString()
        << "Setting the PC's date failed: \"02-30-2025\" is not a calendar date (MM-DD-YYYY)";
    // The year is the text "20" followed by the byte's number, so 123 gives 20123, five digits
    // that do not fit the four of the date format.
    QTest::newRow("year byte 123 sends no date")
        << payload(5, 9, 3, 123, 14, 7) << "date" << QString()
        << "Setting the PC's date failed: \"03-09-20123\" is not a calendar date (MM-DD-YYYY)";
}

void TestPcClockUpdate::frameToPcClock()
{
    QFETCH(TimePayload, frame);
    QFETCH(QString, operation);
    QFETCH(QString, set);
    QFETCH(QString, failure);

    hv::test::RecordingPcClock clock;
    const ClockReport report = clockReport(frame);
    // Any operation text other than "time" runs the date path. Only the time needs the arrival
    // instant T0, as a date does not change with the elapsed milliseconds.
    const hv::Status status = operation == QLatin1String("time") ? setPcTime(clock, report, T0)
                                                                 : setPcDate(clock, report);

    // A success has an empty description. The text is compared before ok(), so a failing row shows
    // the message and not just true against false.
    QCOMPARE(status.description(), failure);
    QCOMPARE(status.ok(), failure.isEmpty());
    const QStringList reached = clock.times + clock.dates;
    // An empty text stands for no call at all and must become an empty list; a list holding one
    // empty text would not be equal to it.
    QCOMPARE(reached, set.isEmpty() ? QStringList() : QStringList{set});
}

QTEST_GUILESS_MAIN(TestPcClockUpdate)
#include "test_pcclockupdate.moc"
