// SPDX-License-Identifier: MIT
#include "wire.h"

#include <QTest>

using namespace hv::wire;

// The kit writes the expected bytes of other tests: a slip here would hide a fault there.
class TestWire : public QObject
{
    Q_OBJECT
private slots:
    void fromHexReadsBytes_data();
    void fromHexReadsBytes();
    void hexWritesUpperCaseSpaced_data();
    void hexWritesUpperCaseSpaced();
    void bytesKeepEveryValue();
    void framesWrapTheirPayload();
    void dstUploadIsFourCommands();
    void dstFileText_data();
    void dstFileText();
};

void TestWire::fromHexReadsBytes_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("spaced") << QByteArray("01 FA 85") << QByteArray("\x01\xFA\x85", 3);
    QTest::newRow("run together") << QByteArray("01FA85") << QByteArray("\x01\xFA\x85", 3);
    QTest::newRow("lower case") << QByteArray("01fa85") << QByteArray("\x01\xFA\x85", 3);
    QTest::newRow("spaces between groups")
        << QByteArray(" 0504 030201 15FA85 ") << QByteArray("\x05\x04\x03\x02\x01\x15\xFA\x85", 8);
    QTest::newRow("zero bytes kept") << QByteArray("00 00") << QByteArray(2, '\0');
    QTest::newRow("nothing") << QByteArray("") << QByteArray();
}

void TestWire::fromHexReadsBytes()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(fromHex(text), bytes);
}

void TestWire::hexWritesUpperCaseSpaced_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("text");

    QTest::newRow("trailer") << QByteArray("\x01\xFA\x85", 3) << QByteArray("01 FA 85");
    QTest::newRow("one byte, leading zero") << QByteArray("\x0A", 1) << QByteArray("0A");
    QTest::newRow("zero byte") << QByteArray(1, '\0') << QByteArray("00");
    QTest::newRow("nothing") << QByteArray() << QByteArray();
}

void TestWire::hexWritesUpperCaseSpaced()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, text);
    QCOMPARE(hex(bytes), text);
    QCOMPARE(fromHex(hex(bytes)), bytes);
}

void TestWire::bytesKeepEveryValue()
{
    QCOMPARE(bytes({0x00, 0x7F, 0x80, 0xFF}), QByteArray("\x00\x7F\x80\xFF", 4));
    QCOMPARE(bytes({}), QByteArray());
    const std::array<std::uint8_t, 3> payload{0x17, 0x00, 0xFE};
    QCOMPARE(bytes(payload), QByteArray("\x17\x00\xFE", 3));
}

void TestWire::framesWrapTheirPayload()
{
    // 29 February 2024, 23:59:59, nine satellites.
    const QByteArray time = timeFrame(timePayload(59, 29, 2, 24, 23, 59, 9));
    QCOMPARE(hex(time), QByteArray("FF 00 00 00 00 00 3B 1D 02 18 17 3B 09 FE"));

    const QByteArray payload = fromHex("4520200000003200000000000000002B00");
    QCOMPARE(hex(dumpFrame(payload)),
             QByteArray("FD 45 20 20 00 00 00 32 00 00 00 00 00 00 00 00 2B 00 FC"));
}

void TestWire::dstUploadIsFourCommands()
{
    // Each part of the table filled with its own value, so a part in the wrong frame shows.
    const QByteArray table = QByteArray(32, 0x11) + QByteArray(32, 0x22) + QByteArray(32, 0x33);
    const QByteArray upload = dstUpload(fromHex("05 04 03 02 01"), table);
    QCOMPARE(upload.size(), 113);
    QCOMPARE(hex(upload.left(8)), QByteArray("05 04 03 02 01 15 FA 85"));
    QCOMPARE(upload.mid(8), QByteArray(32, 0x11) + fromHex("16 FA 85") + QByteArray(32, 0x22) +
                                fromHex("17 FA 85") + QByteArray(32, 0x33) + fromHex("18 FA 85"));
}

void TestWire::dstFileText_data()
{
    QTest::addColumn<QList<QByteArray>>("lines");
    QTest::addColumn<QByteArray>("lineEnd");
    QTest::addColumn<bool>("endLast");
    QTest::addColumn<QByteArray>("text");

    const QList<QByteArray> three{"12", "", "7"};
    QTest::newRow("CR LF, last line ended")
        << three << QByteArray("\r\n") << true << QByteArray("12\r\n\r\n7\r\n");
    QTest::newRow("CR LF, last line open")
        << three << QByteArray("\r\n") << false << QByteArray("12\r\n\r\n7");
    QTest::newRow("lone CR") << three << QByteArray("\r") << true << QByteArray("12\r\r7\r");
    QTest::newRow("one empty line")
        << QList<QByteArray>{""} << QByteArray("\r\n") << true << QByteArray("\r\n");
    QTest::newRow("no lines") << QList<QByteArray>{} << QByteArray("\r\n") << true << QByteArray();
}

void TestWire::dstFileText()
{
    QFETCH(QList<QByteArray>, lines);
    QFETCH(QByteArray, lineEnd);
    QFETCH(bool, endLast);
    QFETCH(QByteArray, text);
    QCOMPARE(hv::wire::dstFileText(lines, lineEnd, endLast), text);

    // Typed lines give the same text, each written in Latin-1.
    QStringList typed;
    for (const QByteArray &line : lines)
        typed << QString::fromLatin1(line);
    QCOMPARE(hv::wire::dstFileText(typed, lineEnd, endLast), text);
    QCOMPARE(hv::wire::dstFileText(QStringList{QStringLiteral("\u00E9")}, lineEnd, endLast),
             QByteArray("\xE9") + (endLast ? lineEnd : QByteArray()));
}

QTEST_APPLESS_MAIN(TestWire)
#include "test_wire.moc"
