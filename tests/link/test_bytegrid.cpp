// SPDX-License-Identifier: MIT
#include "link/receivewindow.h"
#include "wire.h"

#include <QList>
#include <QTest>

using hv::link::Instant;
using hv::link::ReadStamp;
using hv::link::ReceiveWindow;
using std::chrono::nanoseconds;

namespace {

// 9600 baud, ten bits a byte.
constexpr nanoseconds T{1041667};
const Instant Base{std::chrono::steady_clock::time_point(std::chrono::hours(2)),
                   std::chrono::system_clock::time_point(std::chrono::hours(24 * 20000))};

// The line carries the stream back to back from Base: byte i has arrived (i + 1) byte times on.
nanoseconds arrived(int i)
{
    return T * (i + 1);
}

} // namespace

// Where a time frame's last byte arrived, from the reads that brought it: the earliest bound
// any read gives, a read holding byte k of 14 bounding the end at its stamp plus 14 - k byte
// times.
class TestByteGrid : public QObject
{
    Q_OBJECT
private slots:
    void frameEnd_data();
    void frameEnd();
    void byteTime_data();
    void byteTime();
};

void TestByteGrid::frameEnd_data()
{
    QTest::addColumn<int>("before");        // stream bytes ahead of the frame
    QTest::addColumn<int>("after");         // stream bytes after it
    QTest::addColumn<QList<int>>("reads");  // how many bytes each read returned, in order
    QTest::addColumn<QList<int>>("lateUs"); // how long after its last byte each read returned
    QTest::addColumn<qlonglong>("endNs");   // the end found, against the true last byte's

    const QList<int> ones(14, 1);
    QList<int> onTime(14, 0);
    QList<int> lastLate = onTime;
    lastLate.last() = 3000;
    QList<int> allLate(14, 900);
    allLate[4] = 120;
    allLate.last() = 2500;

    QTest::newRow("one read of 14") << 0 << 0 << QList<int>{14} << QList<int>{300} << 300000LL;
    QTest::newRow("14 reads of 1, each at once") << 0 << 0 << ones << onTime << 0LL;
    QTest::newRow("14 reads of 1, the last 3 ms late") << 0 << 0 << ones << lastLate << 0LL;
    QTest::newRow("14 reads of 1, all late, the 5th least")
        << 0 << 0 << ones << allLate << 120000LL;
    QTest::newRow("split 5+9, the second read late")
        << 0 << 0 << QList<int>{5, 9} << QList<int>{100, 2000} << 100000LL;
    QTest::newRow("split 5+9, the first read late")
        << 0 << 0 << QList<int>{5, 9} << QList<int>{5000, 40} << 40000LL;
    // Bytes of something earlier in the frame's first read do not count as the frame's.
    QTest::newRow("the first read begins with 3 earlier bytes")
        << 3 << 0 << QList<int>{8, 9} << QList<int>{200, 1500} << 200000LL;
    // Bytes after the frame in its last read may have come after a pause: no bound from them.
    QTest::newRow("the last read brings 2 bytes beyond the frame")
        << 0 << 2 << QList<int>{9, 7} << QList<int>{3000, 150} << 2 * 1041667LL + 150000;
}

void TestByteGrid::frameEnd()
{
    QFETCH(int, before);
    QFETCH(int, after);
    QFETCH(QList<int>, reads);
    QFETCH(QList<int>, lateUs);
    QFETCH(qlonglong, endNs);

    const QByteArray payload = hv::wire::timePayload(QStringLiteral("12-16-26 14:07:01"));
    const QByteArray stream =
        QByteArray(before, '\x11') + hv::wire::timeFrame(payload) + QByteArray(after, '\x22');
    const int last = before + 13; // the frame's last byte

    ReceiveWindow rx;
    int next = 0;
    int found = 0;
    for (int r = 0; r < reads.size(); ++r) {
        const int end = next + reads[r] - 1;
        const ReadStamp read{Base + arrived(end) + std::chrono::microseconds(lateUs[r])};
        // As the panel and the feed hand a read's bytes on: each knows how many follow it.
        for (int i = next; i <= end; ++i)
            if (rx.push(static_cast<std::uint8_t>(stream[i]), read, end - i) ==
                ReceiveWindow::Frame::Time)
                ++found;
        next = end + 1;
    }
    QCOMPARE(next, stream.size());
    QCOMPARE(found, 1);

    const Instant truth = Base + arrived(last);
    QCOMPARE((rx.timeArrived.monotonic - truth.monotonic).count(), endNs);
    // Both clocks are carried through the same arithmetic.
    QCOMPARE(std::chrono::nanoseconds(rx.timeArrived.realtime - truth.realtime).count(), endNs);
}

void TestByteGrid::byteTime_data()
{
    QTest::addColumn<int>("baud");
    QTest::addColumn<int>("dataBits");
    QTest::addColumn<bool>("parity");
    QTest::addColumn<int>("stopTenths");
    QTest::addColumn<qlonglong>("ns");
    QTest::newRow("9600 8N1: ten bits") << 9600 << 8 << false << 10 << 1041667LL;
    QTest::newRow("9600 8E1: eleven") << 9600 << 8 << true << 10 << 1145833LL;
    QTest::newRow("9600 8N1.5") << 9600 << 8 << false << 15 << 1093750LL;
    QTest::newRow("19200 7N2: ten again, twice as fast") << 19200 << 7 << false << 20 << 520833LL;
}

void TestByteGrid::byteTime()
{
    QFETCH(int, baud);
    QFETCH(int, dataBits);
    QFETCH(bool, parity);
    QFETCH(int, stopTenths);
    QFETCH(qlonglong, ns);
    QCOMPARE(hv::link::byteTime(baud, dataBits, parity, stopTenths).count(), ns);
}

QTEST_GUILESS_MAIN(TestByteGrid)
#include "test_bytegrid.moc"
