// SPDX-License-Identifier: MIT
#include "pctime/pcclock_time.h"

#include <QDateTime>
#include <QTest>

using namespace hv::pctime;
using std::chrono::microseconds;
using std::chrono::milliseconds;
using std::chrono::steady_clock;
using std::chrono::system_clock;

namespace {

// Zones as POSIX rules, so the tests need no zone database.
const char *const Utc = "UTC0";
const char *const Berlin = "CET-1CEST,M3.5.0,M10.5.0/3";
const char *const NewYork = "EST5EDT,M3.2.0,M11.1.0";

const steady_clock::time_point AsOf = steady_clock::time_point(std::chrono::seconds(5000));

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
    const qint64 ms = us >= 0 ? us / 1000 : (us - 999) / 1000;
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs) +
           QStringLiteral("+%1us").arg(us - ms * 1000);
}

ClockReadings fixed(system_clock::time_point system, steady_clock::time_point steady)
{
    return {[system] { return system; }, [steady] { return steady; }};
}

} // namespace

// What a frame says of the PC's clock: the offset from one reading, in the PC's local zone.
class TestPcClockTime : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { restoreZone(); }

    void offset_data();
    void offset();
    void stepOfThePcSinceTheStamp_data();
    void stepOfThePcSinceTheStamp();

private:
    void useZone(const QByteArray &tz)
    {
        if (!m_savedZone)
            m_savedZone = qgetenv("TZ");
        qputenv("TZ", tz);
    }
    void restoreZone()
    {
        if (!m_savedZone)
            return;
        if (m_savedZone->isEmpty())
            qunsetenv("TZ");
        else
            qputenv("TZ", *m_savedZone);
        m_savedZone.reset();
    }

    std::optional<QByteArray> m_savedZone;
};

void TestPcClockTime::offset_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QString>("pcAtArrivalUtc"); // what the PC read at the frame's last byte
    QTest::addColumn<int>("readLaterMs");        // how long after that the clocks are read
    QTest::addColumn<QDate>("day");              // the frame's date and time
    QTest::addColumn<QTime>("time");
    QTest::addColumn<qlonglong>("offsetUs"); // clock minus PC; refusals leave it out
    QTest::addColumn<bool>("refused");

    const QDate day(2025, 3, 9);
    QTest::newRow("PC right") << QByteArray(Utc) << "2025-03-09T14:07:05.000Z" << 0 << day
                              << QTime(14, 7, 5) << 0LL << false;
    // The offset is fixed at the last byte: the tick, a box or a password prompt after it
    // changes nothing.
    QTest::newRow("read 1.5 s later, same offset")
        << QByteArray(Utc) << "2025-03-09T14:07:05.000Z" << 1500 << day << QTime(14, 7, 5) << 0LL
        << false;
    QTest::newRow("PC 12 ms behind") << QByteArray(Utc) << "2025-03-09T14:07:04.988Z" << 10 << day
                                     << QTime(14, 7, 5) << 12000LL << false;
    QTest::newRow("PC ahead, sub-millisecond kept")
        << QByteArray(Utc) << "2025-03-09T14:07:05.250Z" << 0 << day << QTime(14, 7, 5) << -250000LL
        << false;
    // One step for date and time together: across midnight the PC is never a day off.
    QTest::newRow("midnight, PC 50 ms behind")
        << QByteArray(Utc) << "2025-03-09T23:59:59.950Z" << 0 << QDate(2025, 3, 10) << QTime(0, 0)
        << 50000LL << false;
    QTest::newRow("midnight, PC 1.3 s ahead") << QByteArray(Utc) << "2025-03-10T00:00:00.300Z" << 0
                                              << day << QTime(23, 59, 59) << -1300000LL << false;
    // 00:30 on the 9th in Berlin is 23:30 UTC on the 8th: the frame is read in the PC's zone.
    QTest::newRow("local date ahead of UTC") << QByteArray(Berlin) << "2025-03-08T23:30:00.000Z"
                                             << 0 << day << QTime(0, 30) << 0LL << false;
    QTest::newRow("summer time applies") << QByteArray(NewYork) << "2025-07-01T18:07:05.000Z" << 0
                                         << QDate(2025, 7, 1) << QTime(14, 7, 5) << 0LL << false;
    // The hour after New York springs forward: 03:00 EDT is 07:00 UTC.
    QTest::newRow("just after the spring change")
        << QByteArray(NewYork) << "2025-03-09T07:00:00.000Z" << 0 << day << QTime(3, 0) << 0LL
        << false;
    // 01:30 comes twice the night New York goes back to standard time, at 05:30 and at 06:30
    // UTC: the frame is read as the one nearer the PC's clock.
    QTest::newRow("repeated hour, the first time")
        << QByteArray(NewYork) << "2025-11-02T05:30:00.000Z" << 0 << QDate(2025, 11, 2)
        << QTime(1, 30) << 0LL << false;
    QTest::newRow("repeated hour, the second time")
        << QByteArray(NewYork) << "2025-11-02T06:30:00.000Z" << 0 << QDate(2025, 11, 2)
        << QTime(1, 30) << 0LL << false;
    QTest::newRow("repeated hour, PC 20 min behind the second time")
        << QByteArray(NewYork) << "2025-11-02T06:10:00.000Z" << 0 << QDate(2025, 11, 2)
        << QTime(1, 30) << 1200000000LL << false;
    // A clock kept on UTC-5 against a PC on UTC: five hours, which is no offset to trust.
    QTest::newRow("clock five zones west") << QByteArray(Utc) << "2025-03-09T14:07:05.000Z" << 0
                                           << day << QTime(9, 7, 5) << -18000000000LL << false;
    QTest::newRow("hour skipped by summer time is refused")
        << QByteArray(Berlin) << "2025-03-30T01:30:00.000Z" << 0 << QDate(2025, 3, 30)
        << QTime(2, 30) << 0LL << true;
    QTest::newRow("no time at all is refused")
        << QByteArray(Utc) << "2025-03-09T14:07:05.000Z" << 0 << day << QTime() << 0LL << true;
}

void TestPcClockTime::offset()
{
    QFETCH(QByteArray, zone);
    QFETCH(QString, pcAtArrivalUtc);
    QFETCH(int, readLaterMs);
    QFETCH(QDate, day);
    QFETCH(QTime, time);
    QFETCH(qlonglong, offsetUs);
    QFETCH(bool, refused);
    useZone(zone);

    const microseconds later = milliseconds(readLaterMs);
    const FrameOffset o = frameOffset(day, time, {AsOf, at(pcAtArrivalUtc)},
                                      fixed(at(pcAtArrivalUtc) + later, AsOf + later));

    QCOMPARE(iso(o.pcAtArrival), iso(at(pcAtArrivalUtc)));
    if (refused) {
        QVERIFY(!o.ok());
        if (time.isValid())
            QVERIFY2(o.refusal.contains(time.toString(QStringLiteral("HH:mm:ss"))),
                     qPrintable(o.refusal));
        return;
    }
    QVERIFY2(o.ok(), qPrintable(o.refusal));
    QCOMPARE(o.offset->count(), offsetUs);
}

void TestPcClockTime::stepOfThePcSinceTheStamp_data()
{
    QTest::addColumn<qlonglong>("stepUs");   // the PC's clock moved by this after the stamp
    QTest::addColumn<qlonglong>("offsetUs"); // what the frame measures

    QTest::newRow("no step: the stamp stands") << 0LL << 0LL;
    // A thread held up between its two readings is no step: the stamp taken with the frame
    // is worth more than the time gone by since.
    QTest::newRow("readings 0.5 ms apart: the stamp stands") << 500LL << 0LL;
    // A step made while the frame waited (the panel's own, behind a password prompt) is in
    // the measurement: the frame is not taken for the PC's clock before the step.
    QTest::newRow("stepped 5 ms ahead while the frame waited") << 5000LL << -5000LL;
    QTest::newRow("stepped 2 s back while the frame waited") << -2000000LL << 2000000LL;
}

void TestPcClockTime::stepOfThePcSinceTheStamp()
{
    QFETCH(qlonglong, stepUs);
    QFETCH(qlonglong, offsetUs);
    useZone(Utc);

    const system_clock::time_point stamped = at(QStringLiteral("2025-03-09T14:07:05.000Z"));
    const microseconds later = milliseconds(800);
    const FrameOffset o = frameOffset(QDate(2025, 3, 9), QTime(14, 7, 5), {AsOf, stamped},
                                      fixed(stamped + later + microseconds(stepUs), AsOf + later));
    QVERIFY2(o.ok(), qPrintable(o.refusal));
    QCOMPARE(o.offset->count(), offsetUs);
    QCOMPARE(iso(o.pcAtArrival), iso(stamped - microseconds(offsetUs)));
}

QTEST_GUILESS_MAIN(TestPcClockTime)
#include "test_pcclock_time.moc"
