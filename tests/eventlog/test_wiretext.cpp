// SPDX-License-Identifier: MIT
#include "eventlog/wiretext.h"
#include "gnss/messages.h"
#include "wire.h"

#include <QDate>
#include <QTest>

#include <algorithm>

using namespace hv;
using wire::fromHex;

namespace {

// Checks the words the log puts beside raw bytes, both for writes to the device and for the time
// and settings frames that come back. Table rows hold bytes and the expected text, and the test
// functions compare whole lines, so a changed space or comma fails as well. Rows for sent frames
// spell out the hex in their expectation; rows for received frames hold the payload alone, and the
// comparing function wraps it with the wire helpers to get the hex. No state passes from one row
// to the next.
constexpr int NoReport = -1; // no settings report yet: the product is unknown

template<typename Payload> Payload payloadOf(const QByteArray &bytes)
{
    Payload p{};
    // The smaller size bounds the copy: a short input leaves the tail of p at zero and a long one
    // is cut, so a wrong length in a row raises no error here.
    std::copy_n(bytes.begin(), std::min<qsizetype>(bytes.size(), qsizetype(p.size())), p.begin());
    return p;
}

// "07 07 ... 07", n times.
QString repeatedHex(const char *byte, int n)
{
    QStringList bytes;
    for (int i = 0; i < n; ++i)
        bytes << QLatin1String(byte);
    // Joining a list leaves no space at the end: 32 bytes give 31 spaces, and the DST rows add
    // their own before the code.
    return bytes.join(QLatin1Char(' '));
}

} // namespace

// Bytes on the line in hex and in words, as the wire lines of the log show them.
class TestWireText : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls the slot with the _data suffix to fill the table, then runs its partner once
    // per row. The pairing goes by name, so rename both together.
    void sentFrames_data();
    void sentFrames();
    void timeFrames_data();
    void timeFrames();
    void satelliteByteOfAModelWithoutAReceiver();
    void dumpFrames_data();
    void dumpFrames();
};

void TestWireText::sentFrames_data()
{
    QTest::addColumn<QByteArray>("write");
    QTest::addColumn<int>("prodId");
    QTest::addColumn<QStringList>("lines");

    // The hex string is both the input and part of the expected line, so it must be written as the
    // log prints it: upper case, one space between bytes. Two spaces part it from the words.
    const auto row = [](const char *name, const char *hex, int prodId, const char *words) {
        QTest::newRow(name) << fromHex(hex) << prodId
                            << QStringList{QStringLiteral("TX %1  %2").arg(hex, words)};
    };
    // Every code of the command set.
    row("read device", "01 FA 85", NoReport, "read device");
    row("resync now", "02 FA 85", NoReport, "resync SMPTE now");
    row("set time", "0E 08 05 03 FA 85", 0, "set time 14:08:05 UTC");
    // The wire puts the day first and the words put the month first: 09 03 19 is day 9, month 3,
    // year 25, shown as 03-09-2025.
    row("set date: day, month, year", "09 03 19 04 FA 85", 0, "set date 03-09-2025 UTC");
    // A zone code is no plain offset: 05 stands for -5, but 2B (43) stands for -11.5.
    row("time zone, half hour west", "2B 05 FA 85", 0, "time zone -11.5");
    row("time zone with its name", "05 05 FA 85", 0, "time zone -5 (Eastern)");
    row("time zone no row has", "0F 05 FA 85", 0, "time zone code 15 (no such zone)");
    row("auto DST", "01 06 FA 85", 0, "auto DST on");
    row("auto DST neither on nor off", "02 06 FA 85", 0, "auto DST 2 (not 0 or 1)");
    row("SMPTE mode", "02 07 FA 85", 0, "SMPTE mode EBU");
    row("SMPTE mode off the list", "07 07 FA 85", 0, "SMPTE mode 7 (no such entry)");
    row("SMPTE window", "06 08 FA 85", 0, "SMPTE window 10 FRAMES");
    row("SMPTE date", "02 09 FA 85", 0, "SMPTE date 309M");
    // Code 0A means different things by product. Here the argument less 10 gives the seconds, 13 -
    // 10 = +3; on product 1 the same code is a 5 ms step.
    row("second offset on a VR-730", "0D 0A FA 85", 0, "second offset +3 s");
    row("5 ms step on a VR-610", "02 0A FA 85", 1, "advance 5 ms");
    // Without a known product neither reading can be ruled out, so the text gives both: 2 - 10 =
    // -8 s, or an advance of 5 ms.
    row("code 10 before any report: both readings", "02 0A FA 85", NoReport,
        "second offset -8 s (on a VR-610: advance 5 ms)");
    row("code 10 for an unknown product: both readings", "01 0A FA 85", 5,
        "second offset -9 s (on a VR-610: retard 5 ms)");
    row("5 ms step neither way", "05 0A FA 85", 1, "step 5 ms, 5 (not 1 or 2)");
    // These rows fit (50 - argument) * 10 ms: 50 gives 0 and 1 gives +490. An argument of 0 would
    // give 500, but it is reported as no entry.
    row("millisecond offset zero", "32 0B FA 85", 3, "millisecond offset 0 ms");
    row("millisecond offset first row", "01 0B FA 85", 0, "millisecond offset +490 ms");
    row("millisecond offset 0 is no row", "00 0B FA 85", 0, "millisecond offset 0 (no such entry)");
    row("hour step on a VR-610", "01 0B FA 85", 1, "retard one hour");
    row("KR1 hour format", "01 0C FA 85", 0, "KR1 hour format 24 HOUR");
    row("resync time", "02 1E 00 0D FA 85", 0, "SMPTE resync time 02:30:00");
    row("resync enable", "01 0E FA 85", 0, "SMPTE resync at that time on");
    row("relay 1", "00 3B 0F FA 85", 0, "relay 1 at 00:59");
    row("relay 2", "05 1E 10 FA 85", 0, "relay 2 at 05:30");
    row("relay 3", "3B 00 11 FA 85", 0, "relay 3 at 59:00");
    // 60 and 63 lie past the 59 that the rows above reach, and read as a relay switched off rather
    // than as a time.
    row("relay 4 off", "3C 3F 12 FA 85", 0, "relay 4 at -:-");
    row("factory defaults", "13 FA 85", 0, "restore factory defaults");
    row("time code", "01 14 FA 85", 0, "time code KR1");
    row("display format", "00 19 FA 85", 0, "display format 12 HOUR");
    row("sync polarity", "01 1B FA 85", 1, "sync polarity LOW");
    // GNSS messages, by their letters.
    row("GNSS save", "40 40 53 6D 01 3F 0D 0A 1B FA 85", 0,
        "GNSS Sm: save the receiver's settings to flash");
    row("GNSS time mode", "40 40 53 74 02 25 0D 0A 1B FA 85", 0, "GNSS St: time mode 2");
    row("GNSS systems", "40 40 53 63 07 37 0D 0A 1B FA 85", 0,
        "GNSS Sc: systems GPS, GLONASS, Galileo");
    row("GNSS no system", "40 40 53 63 00 30 0D 0A 1B FA 85", 0, "GNSS Sc: systems none");
    row("GNSS every system", "40 40 53 63 9F AF 0D 0A 1B FA 85", 0,
        "GNSS Sc: systems GPS, GLONASS, Galileo, BeiDou, QZSS, SBAS");
    // The payload is month, day, then the year with its high byte first: 0C 1F 07 E9 is 12, 31 and
    // 0x07E9 = 2025.
    row("GNSS date", "40 40 47 62 0C 1F 07 E9 00 00 00 00 00 00 D8 0D 0A 1B FA 85", 0,
        "GNSS Gb: receiver date 12-31-2025");
    // A wrong checksum doesn't hide the meaning; the text adds the byte found and the byte due. 53
    // ^ 6D ^ 01 = 3F.
    row("GNSS checksum wrong", "40 40 53 6D 01 00 0D 0A 1B FA 85", 0,
        "GNSS Sm: save the receiver's settings to flash, checksum 00 where 3F is due");
    row("GNSS message unknown", "40 40 58 79 01 02 22 0D 0A 1B FA 85", 0,
        "GNSS Xy: 2 payload bytes");
    // What no sender makes, but a support call must still read plainly.
    row("unknown code", "1A FA 85", 0, "unknown command code 26");
    row("code 0", "00 FA 85", 0, "unknown command code 0");
    row("too few arguments", "0E 08 03 FA 85", 0, "set time with 2 argument bytes, not 3");
    // Code 1B ends GNSS messages and also sets the sync polarity, which takes one byte. Two bytes
    // without the 40 40 opening fit neither.
    row("code 27 with two bytes", "01 02 1B FA 85", 1,
        "code 27 with 2 argument bytes: neither a GNSS message nor a sync polarity");

    // One write, several frames.
    QTest::newRow("two frames in one write")
        << fromHex("13 FA 85 01 FA 85") << 0
        << QStringList{"TX 13 FA 85  restore factory defaults", "TX 01 FA 85  read device"};
    // The whole frame before the cut is still described, and the remainder gets a line of its own
    // instead of being dropped.
    QTest::newRow("write cut short")
        << fromHex("01 FA 85 02 FA") << 0
        << QStringList{"TX 01 FA 85  read device",
                       "TX 02 FA  not a whole command frame: no code and FA 85 at its end"};
    // A GNSS message may hold FA 85 itself; the frame still ends at its CR LF, 1B FA 85.
    QTest::newRow("FA 85 inside a GNSS message")
        << gnss::constellationCommand(0xFA) + fromHex("01 FA 85") << 0
        << QStringList{"TX 40 40 53 63 FA CA 0D 0A 1B FA 85  GNSS Sc: systems GLONASS, BeiDou, "
                       "QZSS, SBAS",
                       "TX 01 FA 85  read device"};
    const QByteArray header = fromHex("05 04 03 02 01");
    QByteArray table;
    // With equal bytes throughout, the three table frames differ just in their codes 16, 17 and 18
    // and in the byte range named.
    for (int i = 0; i < 96; ++i)
        table.append(char(7));
    QTest::newRow("DST upload: four frames, one write")
        << wire::dstUpload(header, table) << 0
        << QStringList{"TX 05 04 03 02 01 15 FA 85  DST table header",
                       "TX " + repeatedHex("07", 32) + " 16 FA 85  DST table bytes 1-32",
                       "TX " + repeatedHex("07", 32) + " 17 FA 85  DST table bytes 33-64",
                       "TX " + repeatedHex("07", 32) + " 18 FA 85  DST table bytes 65-96"};
    QTest::newRow("GNSS date from the builder")
        << gnss::receiverDateCommand(QDate(2024, 3, 15)) << 0
        << QStringList{"TX 40 40 47 62 03 0F 07 E8 00 00 00 00 00 00 C6 0D 0A 1B FA 85  GNSS "
                       "Gb: receiver date 03-15-2024"};
}

void TestWireText::sentFrames()
{
    QFETCH(QByteArray, write);
    QFETCH(int, prodId);
    QFETCH(QStringList, lines);
    // NoReport must become an empty optional. Passed on as -1 it would be a product number, which
    // is a different case from no report at all.
    QCOMPARE(eventlog::sentText(write, prodId == NoReport ? std::nullopt : std::optional(prodId)),
             lines);
}

void TestWireText::timeFrames_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QString>("words");
    QTest::addColumn<bool>("damaged");

    // The arguments follow the wire, not the clock face: second, day, month, two-digit year, hour,
    // minute, satellites.
    QTest::newRow("a time") << wire::timePayload(5, 9, 3, 25, 14, 8, 9)
                            << "time 14:08:05 03-09-2025, 9 satellites" << false;
    QTest::newRow("midnight, no satellites") << wire::timePayload(0, 1, 1, 26, 0, 0, 0)
                                             << "time 00:00:00 01-01-2026, 0 satellites" << false;
    QTest::newRow("leap day") << wire::timePayload(59, 29, 2, 28, 23, 59, 12)
                              << "time 23:59:59 02-29-2028, 12 satellites" << false;
    QTest::newRow("hour 25") << wire::timePayload(5, 9, 3, 25, 25, 8, 9)
                             << "time 25:08:05 03-09-2025, 9 satellites, damaged: no such time "
                                "of day"
                             << true;
    // Second 60 is damage at 14:08, yet the leap second row below accepts it. The impossible value
    // is still printed ahead of the reason.
    QTest::newRow("second 60") << wire::timePayload(60, 9, 3, 25, 14, 8, 9)
                               << "time 14:08:60 03-09-2025, 9 satellites, damaged: no such "
                                  "time of day"
                               << true;
    QTest::newRow("30 February") << wire::timePayload(5, 30, 2, 25, 14, 8, 9)
                                 << "time 14:08:05 02-30-2025, 9 satellites, damaged: no such date"
                                 << true;
    QTest::newRow("no leap day in 2025")
        << wire::timePayload(5, 29, 2, 25, 14, 8, 9)
        << "time 14:08:05 02-29-2025, 9 satellites, damaged: no such date" << true;
    // The text sets 20 before the year number without limiting it to two digits, so 100 appears as
    // 20100.
    QTest::newRow("year byte 100") << wire::timePayload(5, 9, 3, 100, 14, 8, 9)
                                   << "time 14:08:05 03-09-20100, 9 satellites, damaged: no such "
                                      "date"
                                   << true;
    QTest::newRow("100 satellites") << wire::timePayload(5, 9, 3, 25, 14, 8, 100)
                                    << "time 14:08:05 03-09-2025, 100 satellites, damaged: more "
                                       "than 99 satellites"
                                    << true;
    // UTC had a leap second at 23:59:60 on 31 December 2016. Five hours west that is 18:59:60, so
    // a local time other than 23:59:60 has to be accepted too.
    QTest::newRow("leap second") << wire::timePayload(60, 31, 12, 16, 18, 59, 9)
                                 << "time 18:59:60 12-31-2016, 9 satellites, leap second" << false;
}

void TestWireText::timeFrames()
{
    QFETCH(QByteArray, payload);
    QFETCH(QString, words);
    QFETCH(bool, damaged);
    const auto p = payloadOf<link::TimePayload>(payload);
    // The models that report a satellite count: every row is judged as the panel judges it.
    QCOMPARE(eventlog::timeFrameText(p, true),
             QStringLiteral("RX %1  %2")
                 .arg(QString::fromLatin1(wire::hex(wire::timeFrame(payload))), words));
    // The flag comes from a separate call, so this checks that it agrees with the damage note in
    // the text.
    QCOMPARE(eventlog::timeFrameDamaged(p, true), damaged);
}

// A model without a receiver reports no count: whatever its satellite byte reads is no damage.
void TestWireText::satelliteByteOfAModelWithoutAReceiver()
{
    const auto p = payloadOf<link::TimePayload>(wire::timePayload(5, 9, 3, 25, 14, 8, 255));
    QVERIFY(!eventlog::timeFrameDamaged(p, false));
    // Matching the end of the line proves that no damage note follows the count.
    QVERIFY(eventlog::timeFrameText(p, false).endsWith(
        QLatin1String("time 14:08:05 03-09-2025, 255 satellites")));
    // The same payload turns into damage once the count is judged, so the argument decides and not
    // the byte alone.
    QVERIFY(eventlog::timeFrameDamaged(p, true));
}

void TestWireText::dumpFrames_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QString>("words");

    // Byte 1: zone and auto DST; 2: product, SMPTE date, KR1 mode; 3: SMPTE mode, resync,
    // window; 16: time code, display format.
    const auto payload = [](int b1, int b2, int b3, int b16) {
        // Bytes are numbered from 1, so byte 16 sits at index 15. Those not set stay zero.
        QByteArray p(17, '\0');
        p[0] = char(b1);
        p[1] = char(b2);
        p[2] = char(b3);
        p[15] = char(b16);
        return p;
    };
    QTest::newRow("VR-730")
        << payload(0x51, 0x00, 0x02, 0x00)
        << "settings dump: VR-730, zone +1, auto DST on, time code KR2, display 12 HOUR, SMPTE "
           "mode EBU";
    // Neighbouring fields are filled to show that they don't leak in: the low three bits of 0x39
    // give product 1, and those of 0x74 give SMPTE mode 4.
    QTest::newRow("VR-610, bits beside the fields")
        << payload(0x05, 0x39, 0x74, 0x03)
        << "settings dump: VR-610, zone -5 (Eastern), auto DST off, time code KR1, display 24 "
           "HOUR, SMPTE mode RT 25 FPS";
    QTest::newRow("VR-760") << payload(0x00, 0x03, 0x00, 0x00)
                            << "settings dump: VR-760, zone 0 (UTC), auto DST off, time code KR2, "
                               "display 12 HOUR, SMPTE mode SMPTE DF";
    // Codes without a name are printed as numbers, and the fields after them are still read.
    QTest::newRow("product code no model has")
        << payload(0x0F, 0x05, 0x07, 0x00)
        << "settings dump: product code 5, zone code 15 (no such zone), auto DST off, time code "
           "KR2, display 12 HOUR, SMPTE mode 7 (no such entry)";
}

void TestWireText::dumpFrames()
{
    QFETCH(QByteArray, payload);
    QFETCH(QString, words);
    QCOMPARE(eventlog::dumpFrameText(payloadOf<link::DumpPayload>(payload)),
             QStringLiteral("RX %1  %2")
                 .arg(QString::fromLatin1(wire::hex(wire::dumpFrame(payload))), words));
}

// A QCoreApplication is enough, so the test needs no display. The moc include must follow because
// the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestWireText)
#include "test_wiretext.moc"
