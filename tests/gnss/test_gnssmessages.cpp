// SPDX-License-Identifier: MIT
#include "gnss/messages.h"
#include "wire.h"

#include <QTest>

using namespace hv::gnss;
using hv::wire::fromHex;
using hv::wire::hex;

// Pins the exact bytes of the GNSS message builders: 40 40, two letters, the payload, an XOR
// checksum and CR LF, with 1B FA 85 added when the message goes out as a command. The first table
// stores finished commands, while the other two store inputs and leave the call to their test
// function. The constellation rows pass the result of constellationMask to constellationCommand,
// so a wrong mask bit can fail there as well as in the mask table.
class TestGnssMessages : public QObject
{
    Q_OBJECT
private slots:
    void buttonWritesMessageCodeAndTrailer_data();
    void buttonWritesMessageCodeAndTrailer();
    void checksumCoversLettersAndPayloadOnly_data();
    void checksumCoversLettersAndPayloadOnly();
    void maskSumsTheCheckedBoxes_data();
    void maskSumsTheCheckedBoxes();
};

// The builders run while this table is filled, so its test function has nothing left to do but
// compare.
void TestGnssMessages::buttonWritesMessageCodeAndTrailer_data()
{
    QTest::addColumn<QByteArray>("written");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("SAVE GNSS") << saveToFlashCommand() << fromHex("4040536d013f0d0a1bfa85");

    // The checksum is the XOR of letters and payload: 53 ^ 74 ^ 00 = 27. Modes 2 and 5 turn it
    // into 25 and 22.
    QTest::newRow("time mode 0, caption row")
        << timeModeCommand(0) << fromHex("4040537400270d0a1bfa85");
    QTest::newRow("time mode 2, UTC (GPS)")
        << timeModeCommand(2) << fromHex("4040537402250d0a1bfa85");
    QTest::newRow("time mode 5, UTC (Galileo)")
        << timeModeCommand(5) << fromHex("4040537405220d0a1bfa85");

    QTest::newRow("GPS, GLONASS, GALILEO")
        << constellationCommand(constellationMask(true, true, true, false, false, false))
        << fromHex("4040536307370d0a1bfa85");
    // An empty selection still sends its mask byte 00, so the checksum is that of the letters
    // alone, 53 ^ 63 = 30.
    QTest::newRow("no box checked")
        << constellationCommand(constellationMask(false, false, false, false, false, false))
        << fromHex("4040536300300d0a1bfa85");
    QTest::newRow("all six boxes checked")
        << constellationCommand(constellationMask(true, true, true, true, true, true))
        << fromHex("404053639faf0d0a1bfa85");

    // Month 03, day 0F, year 07 E8 with the high byte first, then six zero bytes. The zeros don't
    // alter the XOR, but they belong to the message length.
    QTest::newRow("date 15 March 2024") << receiverDateCommand(QDate(2024, 3, 15))
                                        << fromHex("40404762030f07e8000000000000c60d0a1bfa85");
    QTest::newRow("date 31 December 2025") << receiverDateCommand(QDate(2025, 12, 31))
                                           << fromHex("404047620c1f07e9000000000000d80d0a1bfa85");
    // A year whose low byte is zero must still send it, not end the payload early.
    QTest::newRow("date 1 January 2304, low year byte 0")
        << receiverDateCommand(QDate(2304, 1, 1))
        << fromHex("40404762010109000000000000002c0d0a1bfa85");
}

void TestGnssMessages::buttonWritesMessageCodeAndTrailer()
{
    QFETCH(QByteArray, written);
    QFETCH(QByteArray, expected);
    // Compared as hex text, so a failure prints readable bytes.
    QCOMPARE(hex(written), hex(expected));
}

// receiverMessage stops at CR LF; the command ending 1B FA 85 is absent from these rows.
void TestGnssMessages::checksumCoversLettersAndPayloadOnly_data()
{
    QTest::addColumn<char>("first");
    QTest::addColumn<char>("second");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QByteArray>("expected");

    // With no payload the checksum follows the letters directly: 41 ^ 42 = 03.
    QTest::newRow("no payload") << 'A' << 'B' << QByteArray() << fromHex("40404142030d0a");
    // Bytes the command frame uses as its trailer, and CR LF, travel inside the payload as is.
    QTest::newRow("trailer and CR LF values in payload")
        << 'X' << 'Y' << fromHex("fa850d0a") << fromHex("40405859fa850d0a790d0a");
    // 53 ^ 63 ^ 53 ^ 63 = 00, and that zero byte must still be sent before CR LF.
    QTest::newRow("payload that cancels the letters")
        << 'S' << 'c' << fromHex("5363") << fromHex("404053635363000d0a");
}

void TestGnssMessages::checksumCoversLettersAndPayloadOnly()
{
    QFETCH(char, first);
    QFETCH(char, second);
    QFETCH(QByteArray, payload);
    QFETCH(QByteArray, expected);
    QCOMPARE(hex(receiverMessage(first, second, payload)), hex(expected));
}

void TestGnssMessages::maskSumsTheCheckedBoxes_data()
{
    QTest::addColumn<bool>("gps");
    QTest::addColumn<bool>("glonass");
    QTest::addColumn<bool>("galileo");
    QTest::addColumn<bool>("beidou");
    QTest::addColumn<bool>("qzss");
    QTest::addColumn<bool>("sbas");
    QTest::addColumn<int>("mask");

    // Setting one box at a time ties each parameter to its bit; two swapped parameters would pass
    // the none and all rows.
    QTest::newRow("none") << false << false << false << false << false << false << 0x00;
    QTest::newRow("GPS") << true << false << false << false << false << false << 0x01;
    QTest::newRow("GLONASS") << false << true << false << false << false << false << 0x02;
    QTest::newRow("GALILEO") << false << false << true << false << false << false << 0x04;
    QTest::newRow("BEIDOU") << false << false << false << true << false << false << 0x08;
    QTest::newRow("QZSS") << false << false << false << false << true << false << 0x10;
    QTest::newRow("SBAS skips 0x20 and 0x40")
        << false << false << false << false << false << true << 0x80;
    // 01 + 02 + 04 + 08 + 10 + 80 = 9F, with 20 and 40 left clear.
    QTest::newRow("all") << true << true << true << true << true << true << 0x9F;
}

void TestGnssMessages::maskSumsTheCheckedBoxes()
{
    QFETCH(bool, gps);
    QFETCH(bool, glonass);
    QFETCH(bool, galileo);
    QFETCH(bool, beidou);
    QFETCH(bool, qzss);
    QFETCH(bool, sbas);
    QFETCH(int, mask);
    // The cast gives both sides the type int, which QCOMPARE needs to match them and to print the
    // mask as a number.
    QCOMPARE(int(constellationMask(gps, glonass, galileo, beidou, qzss, sbas)), mask);
}

QTEST_GUILESS_MAIN(TestGnssMessages)
#include "test_gnssmessages.moc"
