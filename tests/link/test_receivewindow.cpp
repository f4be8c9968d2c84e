// SPDX-License-Identifier: MIT
#include "link/receivewindow.h"
#include "wire.h"

#include <QList>
#include <QTest>

#include <algorithm>

using hv::link::ReceiveWindow;
using hv::wire::bytes;
using hv::wire::dumpFrame;
using hv::wire::timeFrame;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int TimeKind = static_cast<int>(ReceiveWindow::Frame::Time);
constexpr int DumpKind = static_cast<int>(ReceiveWindow::Frame::Dump);

// Byte i of a fed stream arrives at T0 + i ms, in a read of its own, so a timestamp tells which
// byte stamped it.
const Clock::time_point T0 = Clock::time_point{} + std::chrono::hours(1);
Clock::time_point arrival(int index)
{
    return T0 + std::chrono::milliseconds(index);
}

// A payload of `size` distinct bytes starting at `first`, kept clear of the marker values.
QByteArray payload(int size, int first)
{
    QByteArray out;
    for (int i = 0; i < size; ++i)
        out.append(static_cast<char>((first + 7 * i) % 0xF0));
    return out;
}

QByteArray frame(int kind, const QByteArray &data)
{
    return kind == TimeKind ? timeFrame(data) : dumpFrame(data);
}

// Stream indices at which push() reported each kind of frame.
struct Detections
{
    QList<int> time;
    QList<int> dump;
};

Detections feed(ReceiveWindow &rx, const QByteArray &stream, int firstIndex = 0)
{
    Detections seen;
    for (int i = 0; i < stream.size(); ++i) {
        const int index = firstIndex + i;
        const hv::link::ReadStamp read{{arrival(index), {}}};
        switch (rx.push(static_cast<std::uint8_t>(stream.at(i)), read)) {
        case ReceiveWindow::Frame::Time:
            seen.time.append(index);
            break;
        case ReceiveWindow::Frame::Dump:
            seen.dump.append(index);
            break;
        case ReceiveWindow::Frame::None:
            break;
        }
    }
    return seen;
}

} // namespace

class TestRxWindow : public QObject
{
    Q_OBJECT
private slots:
    void frameIsDetectedOnItsEndMarkerOnly_data();
    void frameIsDetectedOnItsEndMarkerOnly();
    void timeFrameInsideDumpPayloadIsDetectedToo();
    void damagedFrameIsMissedAndNextOneFound_data();
    void damagedFrameIsMissedAndNextOneFound();
    void newerFrameOverwritesWaitingOne_data();
    void newerFrameOverwritesWaitingOne();
    void windowHoldsLast19BytesNewestLast();
};

void TestRxWindow::frameIsDetectedOnItsEndMarkerOnly_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("leading");
    QTest::addColumn<QByteArray>("data");

    // Stray markers that never stand 13 (time) or 18 (dump) bytes apart.
    QByteArray garbage = payload(30, 3);
    garbage[2] = char(0xFD);
    garbage[3] = char(0xFE);
    garbage[10] = char(0xFF);
    garbage[20] = char(0xFE);
    garbage[25] = char(0xFC);

    for (int kind : {TimeKind, DumpKind}) {
        const char *name = kind == TimeKind ? "time" : "dump";
        const QByteArray data = payload(kind == TimeKind ? 12 : 17, 0x21);
        QTest::addRow("%s, nothing before", name) << kind << QByteArray() << data;
        QTest::addRow("%s, one stray byte before", name) << kind << bytes({0x55}) << data;
        QTest::addRow("%s, garbage with stray markers before", name) << kind << garbage << data;
        // The window's first five positions are outside the time frame; they must not matter.
        QTest::addRow("%s, positions 1-5 hold markers", name)
            << kind << bytes({0xFF, 0xFE, 0xFD, 0xFC, 0xFF}) << data;
    }

    QByteArray timeMarkers = payload(12, 0x30);
    timeMarkers[0] = char(0xFE);
    timeMarkers[1] = char(0xFF);
    timeMarkers[5] = char(0xFC);
    timeMarkers[6] = char(0xFD);
    timeMarkers[11] = char(0xFE);
    QTest::newRow("time, marker values inside payload") << TimeKind << QByteArray() << timeMarkers;

    QByteArray dumpMarkers = payload(17, 0x30);
    dumpMarkers[0] = char(0xFC);
    dumpMarkers[3] = char(0xFD);
    dumpMarkers[8] = char(0xFE);
    dumpMarkers[16] = char(0xFC);
    QTest::newRow("dump, marker values inside payload") << DumpKind << QByteArray() << dumpMarkers;
}

void TestRxWindow::frameIsDetectedOnItsEndMarkerOnly()
{
    QFETCH(int, kind);
    QFETCH(QByteArray, leading);
    QFETCH(QByteArray, data);

    ReceiveWindow rx;
    const QByteArray stream = leading + frame(kind, data);
    const Detections seen = feed(rx, stream);
    const int last = static_cast<int>(stream.size()) - 1;

    if (kind == TimeKind) {
        QCOMPARE(seen.time, QList<int>{last});
        QCOMPARE(seen.dump, QList<int>{});
        QCOMPARE(bytes(rx.TimeData), data);
        QCOMPARE(rx.TimeFlag, std::uint8_t{1});
        QCOMPARE(rx.DumpFlag, std::uint8_t{0});
        QVERIFY(rx.timeArrived.monotonic == arrival(last));
    } else {
        QCOMPARE(seen.dump, QList<int>{last});
        QCOMPARE(seen.time, QList<int>{});
        QCOMPARE(bytes(rx.DumpData), data);
        QCOMPARE(rx.DumpFlag, std::uint8_t{1});
        QCOMPARE(rx.TimeFlag, std::uint8_t{0});
        QVERIFY(rx.timeArrived.monotonic == Clock::time_point{});
    }
}

void TestRxWindow::timeFrameInsideDumpPayloadIsDetectedToo()
{
    const QByteArray inner = payload(12, 0x40);
    const QByteArray dumpData = bytes({0x11, 0x22}) + timeFrame(inner) + bytes({0x33});

    ReceiveWindow rx;
    const Detections seen = feed(rx, dumpFrame(dumpData));

    // The time frame ends at dump offset 16, two bytes before the dump's own end marker.
    QCOMPARE(seen.time, QList<int>{16});
    QCOMPARE(seen.dump, QList<int>{18});
    QCOMPARE(bytes(rx.TimeData), inner);
    QCOMPARE(bytes(rx.DumpData), dumpData);
    QCOMPARE(rx.TimeFlag, std::uint8_t{1});
    QCOMPARE(rx.DumpFlag, std::uint8_t{1});
    QVERIFY(rx.timeArrived.monotonic == arrival(16));
}

void TestRxWindow::damagedFrameIsMissedAndNextOneFound_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("damaged");

    for (int kind : {TimeKind, DumpKind}) {
        const char *name = kind == TimeKind ? "time" : "dump";
        const QByteArray good = frame(kind, payload(kind == TimeKind ? 12 : 17, 0x10));

        QByteArray badStart = good;
        badStart[0] = char(0x00);
        QByteArray badEnd = good;
        badEnd[badEnd.size() - 1] = char(0x00);
        QByteArray lostByte = good;
        lostByte.remove(4, 1);

        QTest::addRow("%s, start marker damaged", name) << kind << badStart;
        QTest::addRow("%s, end marker damaged", name) << kind << badEnd;
        QTest::addRow("%s, payload byte lost", name) << kind << lostByte;
    }
}

void TestRxWindow::damagedFrameIsMissedAndNextOneFound()
{
    QFETCH(int, kind);
    QFETCH(QByteArray, damaged);

    const QByteArray next = payload(kind == TimeKind ? 12 : 17, 0x80);
    const QByteArray stream = damaged + frame(kind, next);

    ReceiveWindow rx;
    const Detections seen = feed(rx, stream);
    const QList<int> expected{static_cast<int>(stream.size()) - 1};

    QCOMPARE(kind == TimeKind ? seen.time : seen.dump, expected);
    QCOMPARE(kind == TimeKind ? seen.dump : seen.time, QList<int>{});
    QCOMPARE(kind == TimeKind ? bytes(rx.TimeData) : bytes(rx.DumpData), next);
}

void TestRxWindow::newerFrameOverwritesWaitingOne_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("time") << TimeKind;
    QTest::newRow("dump") << DumpKind;
}

void TestRxWindow::newerFrameOverwritesWaitingOne()
{
    QFETCH(int, kind);
    const int size = kind == TimeKind ? 12 : 17;
    const QByteArray first = payload(size, 0x05);
    const QByteArray second = payload(size, 0x61);
    const QByteArray trailing = payload(25, 0x02);

    // No tick between the frames: the flag is never cleared here, and later bytes leave the
    // newest payload in place.
    ReceiveWindow rx;
    const Detections seen = feed(rx, frame(kind, first) + frame(kind, second) + trailing);
    const int firstEnd = static_cast<int>(frame(kind, first).size()) - 1;
    const int secondEnd = 2 * firstEnd + 1;

    if (kind == TimeKind) {
        QCOMPARE(seen.time, (QList<int>{firstEnd, secondEnd}));
        QCOMPARE(bytes(rx.TimeData), second);
        QCOMPARE(rx.TimeFlag, std::uint8_t{1});
        QVERIFY(rx.timeArrived.monotonic == arrival(secondEnd));
    } else {
        QCOMPARE(seen.dump, (QList<int>{firstEnd, secondEnd}));
        QCOMPARE(bytes(rx.DumpData), second);
        QCOMPARE(rx.DumpFlag, std::uint8_t{1});
    }

    // Once the tick has taken the frame, bytes that complete no frame leave the flag clear.
    rx.TimeFlag = 0;
    rx.DumpFlag = 0;
    feed(rx, trailing);
    QCOMPARE(rx.TimeFlag, std::uint8_t{0});
    QCOMPARE(rx.DumpFlag, std::uint8_t{0});
}

void TestRxWindow::windowHoldsLast19BytesNewestLast()
{
    ReceiveWindow rx;
    const QByteArray stream = payload(30, 1);
    feed(rx, stream);
    QCOMPARE(bytes(rx.RxWindow), stream.right(19));
}

QTEST_GUILESS_MAIN(TestRxWindow)
#include "test_receivewindow.moc"
