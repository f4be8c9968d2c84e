// SPDX-License-Identifier: MIT
#include "clocksimulator.h"
#include "wire.h"

#include <QSignalSpy>
#include <QTest>

using namespace hv::clocksim;
using hv::wire::bytes;
using hv::wire::fromHex;

namespace {

// Month and day count from 1, as in QDate. The result is in milliseconds, the unit that the host
// clock, timePayload and offsetMs are compared in.
qint64 utc(int y, int mo, int d, int h, int mi, int s, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC).toMSecsSinceEpoch();
}

// The factory dump, worked out by hand from the bit layout: zone 0x05 + DST (0x45); product,
// KR1 24-hour (0x20); window 2 (0x20); resync 00:00:00; millisecond code 50 (0x32); relays 0;
// byte 16: KR1 time code, 24-hour display and second code 10 (0x2B), or polarity high on
// product 1 (0x03).
QByteArray factoryDump(int model)
{
    // The 17 payload bytes without the frame's FD and FC. Positions in the comments count from 1,
    // so position 16 is d[15].
    QByteArray d = fromHex("4520200000003200000000000000002B00");
    // The product number sits in the low three bits beside the KR1 bit: product 3 gives 0x20 | 3 =
    // 0x23. Setting the SMPTE date, bits 3 and 4, leaves it alone.
    d[1] = char(0x20 | model);
    if (model == 1)
        d[15] = char(0x03);
    return d;
}

// The factory dump with the bytes that `changes` lists moved, "position:hex" (positions from 1).
QByteArray factoryDumpWith(int model, const QString &changes)
{
    QByteArray d = factoryDump(model);
    // Skipping empty parts lets an empty list stand for "nothing moves": the plain factory dump
    // comes back.
    for (const QString &change : changes.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList parts = change.split(QLatin1Char(':'));
        // The position is decimal, the value hex: "12:06" puts 0x06 in d[11]. An entry must have
        // its colon and a position from 1 to 17, since neither is checked here.
        d[parts[0].toInt() - 1] = char(parts[1].toInt(nullptr, 16));
    }
    return d;
}

// A simulator without a line, at a fixed host time.
struct Rig
{
    // sim is declared before host and so is built first. The host clock is therefore installed in
    // the body, when host has its value.
    explicit Rig(int model, qint64 now = utc(2024, 3, 15, 12, 0, 0))
        : sim(model)
        , host(now)
    {
        // The lambda reads host at the time of the call, so a test moves time on by assigning
        // rig.host. It holds this, so a Rig has to stay where it was built.
        sim.setHostClock([this] { return host; });
    }
    // The words of each command the bytes made.
    QStringList feed(const QByteArray &b)
    {
        // A new spy for each call keeps the words of earlier feeds out of the result. It lives
        // only as long as the call, so the signal has to come while sim.feed() runs.
        QSignalSpy spy(&sim, &ClockSimulator::frameReceived);
        sim.feed(b);
        QStringList words;
        for (const QList<QVariant> &args : spy)
            words << args.at(0).toString();
        return words;
    }
    // Reads the payload straight from the clock, with no read-device command, so looking at it
    // sends no dump and adds no words.
    QByteArray dump() const { return bytes(sim.clock().dumpPayload()); }
    // The caller names the moment, and host plays no part in it. The host clock matters only for
    // what a command does as it arrives.
    QByteArray timeAt(qint64 when) const { return bytes(sim.clock().timePayload(when)); }

    ClockSimulator sim;
    qint64 host;
};

} // namespace

// The clock's reading of every command, its settings dump and its time frames.
class TestClocksimClock : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs the slots in this order and calls the slot with the same name plus _data first
    // to get the rows. The names of a pair must stay in step.
    void commands_data();
    void commands();
    void readDeviceAnswersWithTheDump();
    void dumpLayout_data();
    void dumpLayout();
    void timeFrameContent_data();
    void timeFrameContent();
    void setTimeAndDateAreUtc();
    void stepsMoveTheClockOnProduct1_data();
    void stepsMoveTheClockOnProduct1();
    void factoryDefaultsRestoreSettingsNotTime();
    void dstUploadIsStored();
    void receiverKeepsItsState();
    void stuckSettingStaysWhateverTheCommands_data();
    void stuckSettingStaysWhateverTheCommands();
    void stuckSettingIsRead_data();
    void stuckSettingIsRead();
};

void TestClocksimClock::commands_data()
{
    QTest::addColumn<int>("model");
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QString>("words");
    // The dump bytes that change, as "position:hex" (positions from 1); none for a refusal.
    QTest::addColumn<QString>("changes");

    // An empty `changes` also fits commands that are obeyed but do not show in the dump, such as
    // setting the time or a DST header.
    const auto row = [](const char *name, int model, const char *frame, const char *words,
                        const char *changes = "") {
        QTest::newRow(name) << model << fromHex(frame) << QString::fromUtf8(words)
                            << QString::fromLatin1(changes);
    };
    // A frame is the arguments, then the command code, then FA 85. Here there are no arguments and
    // the code is 01; 17 3B 3B 03 below is 23, 59, 59 for command 03.
    row("read device", 0, "01FA85", "read device");
    row("resync now", 0, "02FA85", "resync SMPTE frames now");
    row("set time", 0, "173B3B03FA85", "set time 23:59:59 UTC");
    row("set time out of range", 0, "183B3B03FA85", "set time 24:59:59 UTC out of range: ignored");
    // Arguments are day, month and two-digit year: 1D 02 14 is 29, 2, 20. This row and the next
    // differ only in the year, so it is the leap-year check that decides.
    row("set date 29 Feb 2020", 0, "1D021404FA85", "set date 29-02-2020 (day-month-year) UTC");
    row("set date 29 Feb 2021", 0, "1D021504FA85",
        "set date 29-02-2021 (day-month-year) UTC is no date: ignored");
    // In a zone code the low four bits are hours, 0x10 means east of UTC and 0x20 adds half an
    // hour: 0x35 is +5.5, 0x2B is -11.5. The dump adds 0x40 while automatic DST is on, hence 0x75.
    row("zone +5.5", 0, "3505FA85", "time zone +5.5 (0x35)", "1:75");
    row("zone -12", 0, "0C05FA85", "time zone -12 (0x0C)", "1:4C");
    row("zone -11.5", 0, "2B05FA85", "time zone -11.5 (0x2B)", "1:6B");
    row("zone UTC", 0, "0005FA85", "time zone 0 (0x00)", "1:40");
    row("zone +12", 0, "1C05FA85", "time zone +12 (0x1C)", "1:5C");
    row("zone 63 has no zone", 0, "3F05FA85", "time zone code 0x3F names no zone: ignored");
    row("zone 16 has no zone", 0, "1005FA85", "time zone code 0x10 names no zone: ignored");
    row("auto DST off", 0, "0006FA85", "automatic DST off", "1:05");
    // Byte 3 holds the mode in its low three bits, resync on as 0x08 and the window from bit 4 up.
    // Mode 4 turns the factory 0x20 into 0x24, window 7 gives 0x70 and resync on gives 0x28.
    row("SMPTE mode RT 25", 0, "0407FA85", "SMPTE mode 4 (RT 25 FPS)", "3:24");
    row("SMPTE mode 5 refused", 0, "0507FA85", "SMPTE mode 5 out of range: ignored");
    row("SMPTE window 12 frames", 0, "0708FA85", "SMPTE window 7 (12 frames)", "3:70");
    row("SMPTE date DOY", 0, "0309FA85", "SMPTE date 3 (DOY)", "2:38");
    // Second code 10 is the factory value, so the listed byte equals the one already there. The
    // code is stored shifted left by two above the display and time code bits: 10 * 4 + 3 = 0x2B,
    // and code 20 gives 0x53.
    row("second offset 0 s, product 0", 0, "0A0AFA85", "second offset code 10 (0 s)", "16:2B");
    row("second offset +10 s, product 3", 3, "140AFA85", "second offset code 20 (+10 s)", "16:53");
    row("second offset 21 refused", 0, "150AFA85", "second offset code 21 out of range: ignored");
    // What codes 0A and 0B mean depends on the product. The same bytes set an offset on product 0,
    // step the time on product 1 and are ignored by product 2.
    row("ADV 5mS on product 0 is second code 2", 0, "020AFA85", "second offset code 2 (-8 s)",
        "16:0B");
    row("ADV 5mS on product 1 steps", 1, "020AFA85", "step advance 5 ms");
    row("code 10 on product 2", 2, "020AFA85", "code 10 means nothing to product 2: ignored");
    row("code 11 on product 7", 7, "320BFA85", "code 11 means nothing to product 7: ignored");
    // Millisecond codes run against the offset, (50 - code) * 10 ms, so code 1 is +490 and code 99
    // is -490. Second codes run with it, code - 10.
    row("millisecond offset 0", 0, "320BFA85", "millisecond offset code 50 (0 ms)", "7:32");
    row("millisecond offset +490", 3, "010BFA85", "millisecond offset code 1 (+490 ms)", "7:01");
    row("millisecond offset -490", 0, "630BFA85", "millisecond offset code 99 (-490 ms)", "7:63");
    row("millisecond code 0 refused", 0, "000BFA85",
        "millisecond offset code 0 out of range: ignored");
    row("RET HOUR on product 1 steps", 1, "010BFA85", "step retard 1 hour");
    row("KR1 12 hour", 0, "000CFA85", "KR1 hour format 12 hour", "2:00");
    // The command sends hours, minutes, seconds, while the dump keeps them the other way round:
    // seconds at 4, minutes at 5, hours at 6.
    row("resync time", 0, "0C22380DFA85", "SMPTE resync time 12:34:56", "4:38 5:22 6:0C");
    row("resync time capped value", 0, "173B3B0DFA85", "SMPTE resync time 23:59:59",
        "4:3B 5:3B 6:17");
    row("resync enable", 0, "010EFA85", "SMPTE resync at that time on", "3:28");
    // The command has the minute first, the dump the second first, so relay 1 is 8:1E (30) and
    // 9:3E (62). Minute 62 is taken, while 64 in the relay 2 row is refused.
    row("relay 1 minute", 0, "3E1E0FFA85", "relay 1 = 62:30", "8:1E 9:3E");
    row("relay 4 second", 0, "003B12FA85", "relay 4 = 00:59", "14:3B");
    row("relay 2 minute 64 refused", 0, "400010FA85", "relay 2 = 64:00 out of range: ignored");
    row("factory defaults", 0, "13FA85", "restore factory defaults");
    // In byte 16 the time code is bit 0 and the display format bit 1, so clearing them one at a
    // time turns 0x2B into 0x2A and 0x29.
    row("time code KR2", 0, "0014FA85", "time code 0 (KR2)", "16:2A");
    row("display 12 hour", 0, "0019FA85", "display format 12 hour", "16:29");
    // On product 1 the polarity is bit 2 of byte 16, 0x03 | 0x04 = 0x07. The other products tested
    // here keep the second code in those bits and refuse the command.
    row("sync polarity low, product 1", 1, "011BFA85", "sync polarity 1 (LOW)", "16:07");
    row("sync polarity on product 0", 0, "011BFA85",
        "sync polarity 1: product 0 has none: ignored");
    row("sync polarity on product 3", 3, "011BFA85",
        "sync polarity 1: product 3 has none: ignored");
    row("sync polarity on product 7", 7, "011BFA85",
        "sync polarity 1: product 7 has none: ignored");
    // Command 1B also carries receiver messages, told from a polarity by their @@ start. The
    // checksum is the XOR of the bytes between @@ and itself: 53 ^ 6D ^ 01 = 3F. 0D 0A ends the
    // message, ahead of the clock's own 1B FA 85.
    row("GNSS save", 0, "4040536D013F0D0A1BFA85", "GNSS @@Sm save to flash checksum ok");
    row("GNSS time mode", 0, "4040537402250D0A1BFA85", "GNSS @@St time mode 2 checksum ok");
    row("GNSS constellations", 0, "4040536307370D0A1BFA85", "GNSS @@Sc mask 0x07 checksum ok");
    // The date is month, day and a two-byte year with the high byte first: 03, 0F, 07E8 is 15
    // March 2024.
    row("GNSS date", 0, "40404762030F07E8000000000000C60D0A1BFA85",
        "GNSS @@Gb date 2024-03-15 checksum ok");
    row("GNSS bad checksum", 0, "4040536D013E0D0A1BFA85",
        "GNSS @@Sm checksum bad (0x3E, expected 0x3F): ignored");
    row("GNSS to product 1", 1, "4040536D013F0D0A1BFA85",
        "GNSS @@Sm checksum ok, but product 1 has no GNSS receiver: ignored");
    row("GNSS to product 3", 3, "4040536D013F0D0A1BFA85",
        "GNSS @@Sm checksum ok, but product 3 has no GNSS receiver: ignored");
    row("GNSS to product 2", 2, "4040536D013F0D0A1BFA85",
        "GNSS @@Sm checksum ok, but product 2 has no GNSS receiver: ignored");
    row("DST header", 0, "0504030201 15FA85", "DST table header 05 04 03 02 01");
}

void TestClocksimClock::commands()
{
    QFETCH(int, model);
    QFETCH(QByteArray, frame);
    QFETCH(QString, words);
    QFETCH(QString, changes);

    Rig rig(model);
    // Checked before the command, so that a wrong starting state is not taken for the command's
    // doing.
    QCOMPARE(rig.dump(), factoryDump(model));
    // The list has exactly one entry: a refused command still reports itself once, and a frame
    // split in two or read twice fails here.
    QCOMPARE(rig.feed(frame), QStringList{words});

    // Exactly the listed dump bytes move.
    QCOMPARE(rig.dump(), factoryDumpWith(model, changes));
}

void TestClocksimClock::readDeviceAnswersWithTheDump()
{
    Rig rig(3);
    QSignalSpy dumps(&rig.sim, &ClockSimulator::dumpSent);
    // Two commands in one feed: the dump must already show the zone set just before it, 0x75 in
    // place of the factory 0x45.
    rig.feed(fromHex("3505FA85 01FA85"));
    QCOMPARE(dumps.count(), 1);
    QCOMPARE(dumps.at(0).at(0).toByteArray(), fromHex("FD 7523200000003200000000000000002B00 FC"));
    // Other commands send nothing back.
    rig.feed(fromHex("02FA85 0006FA85"));
    // The count covers both feeds, so 1 means that neither resync nor DST off added a dump.
    QCOMPARE(dumps.count(), 1);
}

void TestClocksimClock::dumpLayout_data()
{
    QTest::addColumn<int>("model");
    QTest::addColumn<QByteArray>("dump");

    // Zone +5.5 with DST, SMPTE date 309M, KR1 24 hour, RT 25 FPS, resync on at 07:30:05,
    // window 12 frames, millisecond code 99, relays 62:30, 00:59, 60:01, 12:34, KR2 time code,
    // 24-hour display, second code 20 (or polarity low on product 1).
    QTest::newRow("product 3") << 3
                               << fromHex("75 33 7C 05 1E 07 63 1E 3E 3B 00 01 3C 22 0C 52 00");
    QTest::newRow("product 0") << 0
                               << fromHex("75 30 7C 05 1E 07 63 1E 3E 3B 00 01 3C 22 0C 52 00");
    // Byte 16 without the polarity is 20 * 4 + 2 = 0x52: second code 20, 24-hour display, KR2.
    // Product 1 has 0x04 + 0x02 = 0x06 from the same settings.
    QTest::newRow("product 1: bit 2 of byte 16 is the polarity")
        << 1 << fromHex("75 31 7C 05 1E 07 63 1E 3E 3B 00 01 3C 22 0C 06 00");
    QTest::newRow("product 7") << 7
                               << fromHex("75 37 7C 05 1E 07 63 1E 3E 3B 00 01 3C 22 0C 52 00");
}

void TestClocksimClock::dumpLayout()
{
    QFETCH(int, model);
    QFETCH(QByteArray, dump);
    ClockCore clock(model);
    // A reference into the clock, so the assignments below change it directly, without going
    // through commands and their range checks.
    ClockSettings &s = clock.settings();
    s.zoneCode = 0x35;
    s.autoDst = true;
    s.smpteDate = 2;
    s.kr1Hour24 = true;
    s.smpteMode = 4;
    s.resyncEnabled = true;
    s.resyncHours = 7;
    s.resyncMinutes = 30;
    s.resyncSeconds = 5;
    s.smpteWindow = 7;
    s.milliCode = 99;
    // Entry 0 is relay 1: minute 62 here and second 30 below appear in the dump as 1E 3E.
    s.relayMinute = {62, 0, 60, 12};
    s.relaySecond = {30, 59, 1, 34};
    s.timeCode = 0;
    s.display24 = true;
    // Both this and the polarity are set for every product. Byte 16 has room for one of them, and
    // the product decides which is sent.
    s.secondCode = 20;
    s.syncPolarity = 1;
    QCOMPARE(bytes(clock.dumpPayload()), dump);
    // The simulator's own framing has to match the one the wire helper builds from the expected
    // bytes.
    QCOMPARE(dumpFrame(clock.dumpPayload()), hv::wire::dumpFrame(dump));
}

void TestClocksimClock::timeFrameContent_data()
{
    QTest::addColumn<qint64>("host");
    QTest::addColumn<int>("zone");
    QTest::addColumn<bool>("dst");
    QTest::addColumn<QByteArray>("payload");

    // Payload: five unused zeros, seconds, day, month, year, hours, minutes, satellites (9).
    QTest::newRow("+5.5") << utc(2024, 3, 15, 12, 0, 0) << 0x35 << false
                          << fromHex("0000000000 00 0F 03 18 11 1E 09");
    // 05:06:07 less 12 hours is 17:06:07 on 31 December 2023, so day, month and year (1F 0C 17)
    // all change.
    QTest::newRow("-12 goes back a day and a year")
        << utc(2024, 1, 1, 5, 6, 7) << 0x0C << false << fromHex("0000000000 07 1F 0C 17 11 06 09");
    // DST is on, but December is outside summer time: 02:00 less 3:30 is 22:30 on 30 November,
    // with no hour added.
    QTest::newRow("-3.5") << utc(2024, 12, 1, 2, 0, 0) << 0x23 << true
                          << fromHex("0000000000 00 1E 0B 18 16 1E 09");
    // The 999 ms are cut off, not rounded: the frame still says second 59 and 29 February.
    QTest::newRow("UTC, leap day, last second")
        << utc(2024, 2, 29, 23, 59, 59, 999) << 0x00 << false
        << fromHex("0000000000 3B 1D 02 18 17 3B 09");
    // Zone -5: the second Sunday of March 2024 is the 10th, the first Sunday of November the 3rd;
    // 02:00 standard time there is 07:00 UTC.
    QTest::newRow("before summer time starts") << utc(2024, 3, 10, 6, 59, 59) << 0x05 << true
                                               << fromHex("0000000000 3B 0A 03 18 01 3B 09");
    QTest::newRow("summer time starts: 02:00 becomes 03:00")
        << utc(2024, 3, 10, 7, 0, 0) << 0x05 << true << fromHex("0000000000 00 0A 03 18 03 00 09");
    // 06:59:59 UTC is 01:59:59 standard time, shown as 02:59:59. A second later the display goes
    // back to 02:00:00, because the change is timed by standard time.
    QTest::newRow("last second of summer time") << utc(2024, 11, 3, 6, 59, 59) << 0x05 << true
                                                << fromHex("0000000000 3B 03 0B 18 02 3B 09");
    QTest::newRow("summer time ends")
        << utc(2024, 11, 3, 7, 0, 0) << 0x05 << true << fromHex("0000000000 00 03 0B 18 02 00 09");
    QTest::newRow("July, DST off")
        << utc(2024, 7, 1, 12, 0, 0) << 0x05 << false << fromHex("0000000000 00 01 07 18 07 00 09");
    QTest::newRow("July, DST on") << utc(2024, 7, 1, 12, 0, 0) << 0x05 << true
                                  << fromHex("0000000000 00 01 07 18 08 00 09");
    // 12:30 UTC is 00:30 on 2 July at +12, and the summer hour makes it 01:30.
    QTest::newRow("+12 with DST crosses midnight")
        << utc(2024, 7, 1, 12, 30, 0) << 0x1C << true << fromHex("0000000000 00 02 07 18 01 1E 09");
}

void TestClocksimClock::timeFrameContent()
{
    QFETCH(qint64, host);
    QFETCH(int, zone);
    QFETCH(bool, dst);
    QFETCH(QByteArray, payload);
    ClockCore clock(0);
    clock.settings().zoneCode = std::uint8_t(zone);
    clock.settings().autoDst = dst;
    QCOMPARE(bytes(clock.timePayload(host)), payload);
    QCOMPARE(timeFrame(clock.timePayload(host)), hv::wire::timeFrame(payload));
}

void TestClocksimClock::setTimeAndDateAreUtc()
{
    // The 400 ms show whether setting the time starts a new second. It does: the clock reads
    // 23:59:59.600 at 12:00:01. Had it kept the host's fraction, it would already be past midnight
    // there.
    Rig rig(0, utc(2024, 3, 15, 12, 0, 0, 400));
    // The factory zone is -5 with DST, which would shift the frames below away from the values
    // that were sent.
    rig.feed(fromHex("0005FA85 0006FA85")); // UTC, no DST: local time is the clock's UTC

    rig.feed(fromHex("173B3B03FA85"));
    QCOMPARE(rig.timeAt(utc(2024, 3, 15, 12, 0, 1)), fromHex("0000000000 3B 0F 03 18 17 3B 09"));
    QCOMPARE(rig.timeAt(utc(2024, 3, 15, 12, 0, 2)), fromHex("0000000000 00 10 03 18 00 00 09"));

    // The date changes, the time of day runs on.
    rig.host = utc(2024, 3, 15, 12, 0, 2);
    rig.feed(fromHex("1D021404FA85"));
    QCOMPARE(rig.timeAt(utc(2024, 3, 15, 12, 0, 3)), fromHex("0000000000 01 1D 02 14 00 00 09"));

    // In zone -5 the same clock shows local time: 19:00:01 on 28 Feb.
    rig.feed(fromHex("0505FA85"));
    QCOMPARE(rig.timeAt(utc(2024, 3, 15, 12, 0, 3)), fromHex("0000000000 01 1C 02 14 13 00 09"));
}

void TestClocksimClock::stepsMoveTheClockOnProduct1_data()
{
    QTest::addColumn<int>("model");
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<qint64>("offset");

    QTest::newRow("ADV 5mS") << 1 << fromHex("020AFA85") << qint64(5);
    QTest::newRow("RET 5mS") << 1 << fromHex("010AFA85") << qint64(-5);
    QTest::newRow("ADV HOUR") << 1 << fromHex("020BFA85") << qint64(3600000);
    QTest::newRow("RET HOUR") << 1 << fromHex("010BFA85") << qint64(-3600000);
    // Product 1 knows step arguments 1 (retard) and 2 (advance); 3 must not move the clock.
    QTest::newRow("step argument 3") << 1 << fromHex("030AFA85") << qint64(0);
    QTest::newRow("product 0 sets an offset instead") << 0 << fromHex("020BFA85") << qint64(0);
    QTest::newRow("product 3 sets an offset instead") << 3 << fromHex("020AFA85") << qint64(0);
}

void TestClocksimClock::stepsMoveTheClockOnProduct1()
{
    QFETCH(int, model);
    QFETCH(QByteArray, frame);
    QFETCH(qint64, offset);
    Rig rig(model);
    rig.feed(frame);
    QCOMPARE(rig.sim.clock().offsetMs(), offset);
    rig.feed(frame);
    // Steps add up, so the same frame again doubles the offset. For the rows with 0 it shows that
    // repeating the command still moves nothing.
    QCOMPARE(rig.sim.clock().offsetMs(), 2 * offset);
}

void TestClocksimClock::factoryDefaultsRestoreSettingsNotTime()
{
    Rig rig(3);
    // Moves the settings away from the factory values, relays 1 to 4 included, then sends a DST
    // header and a time, so the reset has something to undo and something to keep.
    rig.feed(fromHex("3505FA85 0006FA85 0407FA85 0708FA85 0309FA85 140AFA85 630BFA85 000CFA85"
                     "0C22380DFA85 010EFA85 3E1E0FFA85 3E1E10FA85 3E1E11FA85 3E1E12FA85 0014FA85"
                     "0019FA85 0504030201 15FA85 173B3B03FA85"));
    QVERIFY(rig.dump() != factoryDump(3));
    const qint64 offset = rig.sim.clock().offsetMs();
    // With an offset of 0 the comparison after the reset could not tell a kept time from a cleared
    // one.
    QVERIFY(offset != 0);

    rig.feed(fromHex("13FA85"));
    QCOMPARE(rig.dump(), factoryDump(3));
    // The dump of product 3 has no polarity, so the settings are also compared as a whole.
    QCOMPARE(rig.sim.clock().settings(), factorySettings());
    QCOMPARE(rig.sim.clock().offsetMs(), offset);
    QVERIFY(!rig.sim.clock().dstUpload().received[0]);
}

void TestClocksimClock::dstUploadIsStored()
{
    // Lines 1..5 are 1..5 (sent in reverse), lines 6..101 hold (line * 7) % 100.
    QByteArray table;
    for (int line = 6; line <= 101; ++line)
        table.append(char((line * 7) % 100));
    const QByteArray upload = hv::wire::dstUpload(fromHex("0504030201"), table);

    Rig rig(0);
    const QStringList words = rig.feed(upload);
    QCOMPARE(words, (QStringList{"DST table header 05 04 03 02 01", "DST table part 1 (32 bytes)",
                                 "DST table part 2 (32 bytes)", "DST table part 3 (32 bytes)"}));
    const DstUpload &dst = rig.sim.clock().dstUpload();
    QVERIFY(dst.complete());
    QCOMPARE(dst.header, (std::array<std::uint8_t, 5>{5, 4, 3, 2, 1}));
    for (int i = 0; i < 96; ++i)
        QCOMPARE(int(dst.table[std::size_t(i)]), ((6 + i) * 7) % 100);
    // The four frames used up the whole upload, with nothing left over that the simulator could
    // not read.
    QCOMPARE(rig.sim.stats().unparsable, 0);
}

void TestClocksimClock::receiverKeepsItsState()
{
    Rig rig(0);
    // A reference, so the checks below see the receiver as it is after each feed.
    const GnssReceiver &rx = rig.sim.clock().receiver();
    rig.feed(fromHex("4040536307370D0A1BFA85 4040537402250D0A1BFA85"));
    QCOMPARE(int(rx.mask), 0x07);
    QCOMPARE(int(rx.timeMode), 2);
    QVERIFY(!rx.savedToFlash);

    rig.feed(fromHex("4040536D013F0D0A1BFA85"));
    QVERIFY(rx.savedToFlash);
    // 31 December 2025 (checksum D8).
    rig.feed(fromHex("404047620C1F07E9000000000000D80D0A1BFA85"));
    // Setting the date leaves savedToFlash as it was, as the check after the next message shows.
    QCOMPARE(rx.date, QDate(2025, 12, 31));

    // A bad checksum changes nothing: mask 0x9F would need AF.
    rig.feed(fromHex("404053639FAE0D0A1BFA85"));
    QCOMPARE(int(rx.mask), 0x07);
    QVERIFY(rx.savedToFlash);
    QCOMPARE(rx.rejected, 1);

    // A new setting is not in flash until saved again.
    rig.feed(fromHex("404053639FAF0D0A1BFA85"));
    QCOMPARE(int(rx.mask), 0x9F);
    QVERIFY(!rx.savedToFlash);
    // Five messages were taken: mask, time mode, save, date and the second mask. The one with the
    // bad checksum counts only in rejected.
    QCOMPARE(rx.accepted, 5);
}

void TestClocksimClock::stuckSettingStaysWhateverTheCommands_data()
{
    QTest::addColumn<int>("model");
    QTest::addColumn<QString>("stuck");
    QTest::addColumn<QByteArray>("frames");
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<QString>("changes"); // dump bytes against the factory dump, as in commands()

    // The stuck value shows in the dump as soon as it is set. Relay 3's second is at position 12
    // and its minute at 13.
    QTest::newRow("relay 3 second, before any command")
        << 0 << "relay3-second=6" << QByteArray() << QStringList() << "12:06";
    QTest::newRow("relay 3 second, sent 00")
        << 0 << "relay3-second=6" << fromHex("000011FA85")
        << QStringList{"relay 3 = 00:00 (but the clock keeps relay3-second at 6)"} << "12:06";
    // Only the second is stuck: the minute 0x2A (42) of the same command goes through. The note
    // still appears, because the second sent was 0 and not 6.
    QTest::newRow("relay 3 minute is free")
        << 0 << "relay3-second=6" << fromHex("2A0011FA85")
        << QStringList{"relay 3 = 42:00 (but the clock keeps relay3-second at 6)"} << "12:06 13:2A";
    QTest::newRow("another setting is untouched") << 0 << "relay3-second=6" << fromHex("003B0FFA85")
                                                  << QStringList{"relay 1 = 00:59"} << "8:3B 12:06";
    // Only the zone bits are held at 0. The DST bit stays on, so byte 1 is 0x40.
    QTest::newRow("time zone stays UTC")
        << 0 << "time-zone=0" << fromHex("0505FA85 3505FA85")
        << QStringList{"time zone -5 (0x05) (but the clock keeps time-zone at 0)",
                       "time zone +5.5 (0x35) (but the clock keeps time-zone at 0)"}
        << "1:40";
    // The reset would turn automatic DST back on (0x45), but the stuck bit keeps 0x05. The words
    // for the reset carry no note.
    QTest::newRow("factory defaults keep it")
        << 3 << "auto-dst=0" << fromHex("0106FA85 13FA85")
        << QStringList{"automatic DST on (but the clock keeps auto-dst at 0)",
                       "restore factory defaults"}
        << "1:05";
    QTest::newRow("sync polarity on product 1")
        << 1 << "sync-polarity=1" << fromHex("001BFA85")
        << QStringList{"sync polarity 0 (HIGH) (but the clock keeps sync-polarity at 1)"}
        << "16:07";
    QTest::newRow("a command sending the stuck value is not noted")
        << 0 << "smpte-window=7" << fromHex("0708FA85") << QStringList{"SMPTE window 7 (12 frames)"}
        << "3:70";
}

void TestClocksimClock::stuckSettingStaysWhateverTheCommands()
{
    QFETCH(int, model);
    QFETCH(QString, stuck);
    QFETCH(QByteArray, frames);
    QFETCH(QStringList, words);
    QFETCH(QString, changes);

    StuckSetting setting;
    QVERIFY(parseStuckSetting(stuck, &setting));
    Rig rig(model);
    // Set before the frames are fed, so the first of them already meets the stuck setting.
    rig.sim.clock().setStuckSetting(setting);
    QCOMPARE(rig.feed(frames), words);

    QCOMPARE(rig.dump(), factoryDumpWith(model, changes));
}

void TestClocksimClock::stuckSettingIsRead_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("value");

    QTest::newRow("relay second") << "relay3-second=6" << true << "relay3-second" << 6;
    // The limit is the width of the field, not what the clock accepts by command: zone code 63 is
    // refused as a command but can be stuck, and so can resync hour 31.
    QTest::newRow("zone code at the top of its bits")
        << "time-zone=63" << true << "time-zone" << 63;
    QTest::newRow("blanks around") << " resync-hours = 31 " << true << "resync-hours" << 31;
    // 64 needs a seventh bit, one more than the zone code has in the dump.
    QTest::newRow("past the bits") << "time-zone=64" << false << "" << 0;
    QTest::newRow("check box 2") << "display-format=2" << false << "" << 0;
    QTest::newRow("negative") << "relay1-minute=-1" << false << "" << 0;
    QTest::newRow("no number") << "auto-dst=on" << false << "" << 0;
    QTest::newRow("no value") << "relay3-second" << false << "" << 0;
    QTest::newRow("no such relay") << "relay5-second=1" << false << "" << 0;
    QTest::newRow("no name") << "=1" << false << "" << 0;
}

void TestClocksimClock::stuckSettingIsRead()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(QString, name);
    QFETCH(int, value);

    // Marker values that no row expects, so the checks below can tell whether a refused text wrote
    // to the result.
    StuckSetting setting{QStringLiteral("untouched"), -1};
    QString error;
    QCOMPARE(parseStuckSetting(text, &setting, &error), ok);
    // An error text comes with a refusal and only then. The name and value columns of the refused
    // rows are not used.
    QCOMPARE(error.isEmpty(), ok);
    QCOMPARE(setting.name, ok ? name : QStringLiteral("untouched"));
    QCOMPARE(setting.value, ok ? value : -1);
}

QTEST_GUILESS_MAIN(TestClocksimClock)
#include "test_clocksim_clock.moc"
