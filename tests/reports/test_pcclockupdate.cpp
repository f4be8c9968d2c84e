#include "reports/pcclockupdate.h"

#include "recorders.h"

#include <QTest>

using hv::link::TimePayload;
using namespace hv::reports;

namespace {

TimePayload timePayload(int sec, int day, int month, int year, int hour, int min)
{
    TimePayload p{};
    const int fields[] = {sec, day, month, year, hour, min};
    for (std::size_t i = 0; i < 6; ++i)
        p[5 + i] = static_cast<std::uint8_t>(fields[i]);
    return p;
}

} // namespace

Q_DECLARE_METATYPE(TimePayload)

// Only values a frame really names reach the PC's clock; anything else is refused naming it.
class TestPcClockUpdate : public QObject
{
    Q_OBJECT
private slots:
    void frameToPcClock_data();
    void frameToPcClock();
};

void TestPcClockUpdate::frameToPcClock_data()
{
    QTest::addColumn<TimePayload>("payload");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("set");     // what reached the clock; empty: nothing
    QTest::addColumn<QString>("failure"); // empty: success

    const TimePayload good = timePayload(5, 9, 3, 25, 14, 7);
    QTest::newRow("time") << good << "time"
                          << "14:07:05" << QString();
    QTest::newRow("date") << good << "date"
                          << "03-09-2025" << QString();
    QTest::newRow("minute 123 sends no time")
        << timePayload(5, 9, 3, 25, 14, 123) << "time" << QString()
        << "Setting the PC's time failed: \"14:123:05\" is not a time of day (HH:MM:SS)";
    QTest::newRow("hour 24 sends no time")
        << timePayload(0, 9, 3, 25, 24, 0) << "time" << QString()
        << "Setting the PC's time failed: \"24:00:00\" is not a time of day (HH:MM:SS)";
    QTest::newRow("30 February sends no date")
        << timePayload(5, 30, 2, 25, 14, 7) << "date" << QString()
        << "Setting the PC's date failed: \"02-30-2025\" is not a calendar date (MM-DD-YYYY)";
    QTest::newRow("year byte 123 sends no date")
        << timePayload(5, 9, 3, 123, 14, 7) << "date" << QString()
        << "Setting the PC's date failed: \"03-09-20123\" is not a calendar date (MM-DD-YYYY)";
}

void TestPcClockUpdate::frameToPcClock()
{
    QFETCH(TimePayload, payload);
    QFETCH(QString, operation);
    QFETCH(QString, set);
    QFETCH(QString, failure);

    hv::test::RecordingPcClock clock;
    const ClockReport report = clockReport(payload);
    const auto asOf = std::chrono::steady_clock::now();
    const hv::Status status = operation == QLatin1String("time") ? setPcTime(clock, report, asOf)
                                                                 : setPcDate(clock, report);

    QCOMPARE(status.description(), failure);
    QCOMPARE(status.ok(), failure.isEmpty());
    const QStringList reached = clock.times + clock.dates;
    QCOMPARE(reached, set.isEmpty() ? QStringList() : QStringList{set});
}

QTEST_GUILESS_MAIN(TestPcClockUpdate)
#include "test_pcclockupdate.moc"
