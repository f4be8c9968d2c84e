// SPDX-License-Identifier: MIT
#include "commandparser.h"
#include "wire.h"

#include <QStringList>
#include <QTest>

using hv::clocksim::CommandParser;
using hv::clocksim::ParseEvent;
using hv::wire::fromHex;

namespace {

// "05: 35" for a command (code: arguments), "gnss: 40 40 .." for a receiver message,
// "bad: 12 FA 85" for unparsable bytes.
QString describe(const ParseEvent &e)
{
    const auto spaced = [](const QByteArray &b) { return QString::fromLatin1(hv::wire::hex(b)); };
    // The kind is tested first because unparsable bytes are taken from e.bytes, whereas the other
    // two forms read e.command.
    if (e.kind == ParseEvent::Unparsable)
        return QStringLiteral("bad: ") + spaced(e.bytes);
    if (e.command.gnss)
        return QStringLiteral("gnss: ") + spaced(e.command.args);
    // The code is padded to two hex digits, so 5 gives 05, and toUpper() turns 0f into 0F. Without
    // arguments a space is left after the colon, which trimmed() removes: code 1 gives "01:".
    return QStringLiteral("%1: %2")
        .arg(e.command.code, 2, 16, QLatin1Char('0'))
        .arg(spaced(e.command.args))
        .toUpper()
        .trimmed();
}

// One parser lives through all the chunks, so a command cut between two of them has to be put
// together from what the parser kept. The last chunk may be shorter, as mid() stops at the end.
// chunk must be above 0 for a non-empty stream, or the loop would not advance.
QStringList parse(const QByteArray &stream, int chunk)
{
    CommandParser parser;
    QStringList out;
    for (int i = 0; i < stream.size(); i += chunk) {
        for (const ParseEvent &e : parser.feed(stream.mid(i, chunk)))
            out << describe(e);
    }
    return out;
}

// Table bytes 0 to 95 in order.
QByteArray dstUpload()
{
    QByteArray table;
    // Each byte equals its index, so a part that is shifted or out of order can be told from its
    // contents.
    for (int i = 0; i < 96; ++i)
        table.append(char(i));
    return hv::wire::dstUpload(fromHex("0504030201"), table);
}

} // namespace

// Cutting the panel's byte stream into commands: the only boundary is FA 85.
class TestClocksimParser : public QObject
{
    Q_OBJECT
private slots:
    void stream_data();
    void stream();
    void dstUploadInOneWrite();
    void bytesWithoutTrailerWait();
    void endlessNoiseIsDropped();
};

void TestClocksimParser::stream_data()
{
    // In the stream the arguments come before the code, and FA 85 closes the frame: 35 05 FA 85 is
    // code 05 with argument 35. The spaces in the hex strings only separate frames for the reader.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("events");

    QTest::newRow("read device") << fromHex("01FA85") << QStringList{"01:"};
    QTest::newRow("set time") << fromHex("173B3B03FA85") << QStringList{"03: 17 3B 3B"};
    QTest::newRow("set date") << fromHex("1D021404FA85") << QStringList{"04: 1D 02 14"};
    QTest::newRow("zone then relay")
        << fromHex("3505FA85 3E1E0FFA85") << QStringList{"05: 35", "0F: 3E 1E"};
    // The event keeps the message up to and including 0D 0A; the 1B and the trailer that wrap it
    // are left out.
    QTest::newRow("GNSS save") << fromHex("4040536D013F0D0A1BFA85")
                               << QStringList{"gnss: 40 40 53 6D 01 3F 0D 0A"};
    QTest::newRow("GNSS date") << fromHex("40404762030F07E8000000000000C60D0A1BFA85")
                               << QStringList{
                                      "gnss: 40 40 47 62 03 0F 07 E8 00 00 00 00 00 00 C6 0D 0A"};
    // The same code 1B without a leading 40 40 is an ordinary command, here with the single
    // argument 01.
    QTest::newRow("sync polarity form of code 27") << fromHex("011BFA85") << QStringList{"1B: 01"};
    // Year bytes FA 85 inside a receiver message do not end the frame.
    QTest::newRow("FA 85 inside a GNSS message")
        << fromHex("40404762030FFA85000000000000560D0A1BFA85 01FA85")
        << QStringList{"gnss: 40 40 47 62 03 0F FA 85 00 00 00 00 00 00 56 0D 0A", "01:"};
    // Code 05 takes one argument, so only the 35 before it belongs to the command, and the bytes
    // further ahead are reported on their own.
    QTest::newRow("garbage before a frame")
        << fromHex("AABB3505FA85") << QStringList{"bad: AA BB", "05: 35"};
    // A frame that can't be read is reported whole, trailer included, and the next one is still
    // understood.
    QTest::newRow("frame missing an argument, then a good one")
        << fromHex("05FA85 01FA85") << QStringList{"bad: 05 FA 85", "01:"};
    QTest::newRow("unknown code 26")
        << fromHex("001AFA85 01FA85") << QStringList{"bad: 00 1A FA 85", "01:"};
    QTest::newRow("code 0") << fromHex("00FA85") << QStringList{"bad: 00 FA 85"};
    QTest::newRow("lone trailer") << fromHex("FA85 01FA85") << QStringList{"bad: FA 85", "01:"};
    QTest::newRow("GNSS message that lost its LF")
        << fromHex("4040536D013F0D1BFA85 01FA85")
        << QStringList{"bad: 40 40 53 6D 01 3F 0D 1B FA 85", "01:"};
    // "@@" at the start of a DST part is table data, not a receiver message.
    QByteArray part = fromHex("4040") + QByteArray(30, char(7)) + fromHex("16FA85");
    // 40 hex is 64. The part has 2 + 30 = 32 argument bytes, then code 16 and the trailer.
    QTest::newRow("DST part beginning with 64 64")
        << part << QStringList{"16: 40 40 " + QStringList(30, QStringLiteral("07")).join(' ')};
}

void TestClocksimParser::stream()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, events);
    // Whole, byte by byte, and in threes: the split must not matter.
    for (int chunk : {int(bytes.size()), 1, 3}) {
        // parse() makes a new parser each time, so nothing is carried from one chunk size to the
        // next. Single bytes also separate FA from 85.
        const QStringList got = parse(bytes, chunk);
        // QCOMPARE leaves the function when it fails and doesn't name the chunk size, so that is
        // printed beforehand.
        if (got != events)
            qInfo() << "chunk" << chunk << "got" << got;
        QCOMPARE(got, events);
    }
}

void TestClocksimParser::dstUploadInOneWrite()
{
    const QByteArray upload = dstUpload();
    // Four frames, each with a code and a two-byte trailer: (5 + 3) + 3 * (32 + 3) = 113.
    QCOMPARE(upload.size(), 113);
    CommandParser parser;
    const std::vector<ParseEvent> events = parser.feed(upload);
    QCOMPARE(events.size(), std::size_t(4));
    const int sizes[] = {5, 32, 32, 32};
    // The codes run from 0x15 to 0x18: first the five leading bytes, then the table in three parts
    // of 32.
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(events[std::size_t(i)].kind, ParseEvent::CommandFrame);
        QCOMPARE(int(events[std::size_t(i)].command.code), 0x15 + i);
        QCOMPARE(events[std::size_t(i)].command.args.size(), sizes[i]);
    }
    // The last byte of the third part is table byte 2 * 32 + 31 = 95, which shows that the table
    // arrived to its end.
    QCOMPARE(events[3].command.args.at(31), char(95));
}

void TestClocksimParser::bytesWithoutTrailerWait()
{
    CommandParser parser;
    // FA may be the first half of a trailer, so nothing is reported yet and all three bytes stay
    // pending until 85 completes the command.
    QVERIFY(parser.feed(fromHex("3505FA")).empty());
    QCOMPARE(parser.pending(), fromHex("3505FA"));
    const std::vector<ParseEvent> events = parser.feed(fromHex("85"));
    QCOMPARE(events.size(), std::size_t(1));
    QCOMPARE(describe(events[0]), QStringLiteral("05: 35"));
    QVERIFY(parser.pending().isEmpty());
}

void TestClocksimParser::endlessNoiseIsDropped()
{
    CommandParser parser;
    // The noise holds no FA, so no trailer ever comes. The parser still has to give bytes up as
    // unparsable, or its buffer would grow with the stream; at most 128 may stay pending.
    const std::vector<ParseEvent> events = parser.feed(QByteArray(1000, char(0x55)));
    QVERIFY(!events.empty());
    for (const ParseEvent &e : events)
        QCOMPARE(e.kind, ParseEvent::Unparsable);
    QVERIFY(parser.pending().size() <= 128);
    // And it still finds the next command.
    const std::vector<ParseEvent> after = parser.feed(fromHex("01FA85"));
    // The last event is checked, not the first, because noise still pending may be reported ahead
    // of the command.
    QCOMPARE(describe(after.back()), QStringLiteral("01:"));
}

// This defines a main() of its own, so the two test sources have to be built as separate programs.
QTEST_GUILESS_MAIN(TestClocksimParser)
#include "test_clocksim_parser.moc"
