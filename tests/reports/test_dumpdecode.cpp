// SPDX-License-Identifier: MIT
#include "reports/dumpdecode.h"

#include <QTest>

#include <utility>

using hv::link::DumpPayload;
using namespace hv::reports;

namespace {

// A dump that is zero except at the given byte positions (counted from 1, as the clock does).
DumpPayload dump(std::initializer_list<std::pair<int, int>> bytes)
{
    // The empty braces set every byte to zero; without them the bytes a row does not name would
    // hold indeterminate values and the expected fields could not be predicted.
    DumpPayload p{};
    // Position 1 goes to index 0 and position 17 to index 16. A position of 0 would become a huge
    // index after the cast, so rows must start at 1. If a position is listed twice, the later
    // value wins.
    for (const auto &[position, value] : bytes)
        p[static_cast<std::size_t>(position - 1)] = static_cast<std::uint8_t>(value);
    return p;
}

// What an all-zero dump decodes to; each row states only how it differs from this.
DumpFields zeroFields()
{
    // The other fields keep the defaults of DumpFields, so those defaults have to agree with what
    // an all-zero dump decodes to. The resync time is set by hand because three zero bytes still
    // give six digits, not an empty text.
    DumpFields f;
    f.resyncTime = QStringLiteral("000000");
    return f;
}

// Starts from the all-zero result and lets the lambda change it in place. A row for one byte thus
// still carries expected values for all the other fields, and compareFields() checks those too.
template<typename Change> DumpFields fields(Change change)
{
    DumpFields f = zeroFields();
    change(f);
    return f;
}

// Compares every field, so a bit that leaks into a neighbouring field fails the row.
void compareFields(const DumpFields &actual, const DumpFields &expected)
{
    // A failing QCOMPARE returns from this helper and not from the test slot, so the call must
    // stay the last statement there. Only the first mismatch of a row is reported. A field added
    // to DumpFields needs its own line here, or its errors pass unnoticed.
    QCOMPARE(actual.zoneCode, expected.zoneCode);
    QCOMPARE(actual.autoDst, expected.autoDst);
    QCOMPARE(actual.prodId, expected.prodId);
    QCOMPARE(actual.smpteDate, expected.smpteDate);
    QCOMPARE(actual.kr1Mode, expected.kr1Mode);
    QCOMPARE(actual.smpteMode, expected.smpteMode);
    QCOMPARE(actual.resyncEnable, expected.resyncEnable);
    QCOMPARE(actual.smpteWindow, expected.smpteWindow);
    QCOMPARE(actual.resyncTime, expected.resyncTime);
    QCOMPARE(actual.milliCode, expected.milliCode);
    for (std::size_t i = 0; i < 4; ++i) {
        QCOMPARE(actual.relaySec[i], expected.relaySec[i]);
        QCOMPARE(actual.relayMin[i], expected.relayMin[i]);
    }
    QCOMPARE(actual.timeCode, expected.timeCode);
    QCOMPARE(actual.displayFormat, expected.displayFormat);
    QCOMPARE(actual.syncPolarity, expected.syncPolarity);
    QCOMPARE(actual.secondCode, expected.secondCode);
}

} // namespace

// The macro has to stand at global scope, outside the anonymous namespace, and before addColumn
// and QFETCH use the types, since both pass them through Qt's meta-type system.
Q_DECLARE_METATYPE(DumpPayload)
Q_DECLARE_METATYPE(DumpFields)

class TestDumpDecode : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test pairs the slots by name: the one ending in _data fills the table, then the slot
    // without the suffix runs once for each row.
    void decodesEachFieldFromItsBits_data();
    void decodesEachFieldFromItsBits();
};

void TestDumpDecode::decodesEachFieldFromItsBits_data()
{
    // The column names must match the variable names in the QFETCH lines, and the types must match
    // exactly, or the fetch fails at run time.
    QTest::addColumn<DumpPayload>("payload");
    QTest::addColumn<DumpFields>("expected");

    // The baseline of the table: the other rows build on zeroFields(), so if this row fails, look
    // here before reading the rest.
    QTest::newRow("all zero") << dump({}) << zeroFields();
    // Sets the top bit of bytes 1, 3 and 16, the top two bits of bytes 2, 8 and 15, and the whole
    // of byte 17. None belongs to a field, so a mask that is one bit too wide shows up here.
    QTest::newRow("unused bits and byte 17 set")
        << dump({{1, 0x80}, {2, 0xC0}, {3, 0x80}, {8, 0xC0}, {15, 0xC0}, {16, 0x80}, {17, 0xFF}})
        << zeroFields();

    // Byte 1: zone code and automatic DST.
    QTest::newRow("byte 1 = 0x45: DST on, zone 5")
        << dump({{1, 0x45}}) << fields([](DumpFields &f) {
               // 0x45 is 0100 0101: bit 6 is the DST flag and the low six bits give 5.
               f.autoDst = true;
               f.zoneCode = 5;
           });
    QTest::newRow("zone 31 (no list entry carries it)")
        << dump({{1, 31}}) << fields([](DumpFields &f) { f.zoneCode = 31; });
    QTest::newRow("zone 63, bit 7 ignored")
        << dump({{1, 0xBF}}) << fields([](DumpFields &f) { f.zoneCode = 63; });

    // Byte 2: product, SMPTE date format, KR1 hour format.
    QTest::newRow("byte 2 = 0x25: product 5, 24 HOUR, FORMAT L")
        << dump({{2, 0x25}}) << fields([](DumpFields &f) {
               // 0x25 is 0010 0101: the low three bits give 5, bits 3 and 4 give date format 0,
               // and bit 5 sets the KR1 mode.
               f.prodId = 5;
               f.kr1Mode = 1;
               f.smpteDate = 0;
           });
    QTest::newRow("byte 2 = 0x1F: product 7, DOY")
        << dump({{2, 0x1F}}) << fields([](DumpFields &f) {
               f.prodId = 7;
               f.smpteDate = 3;
           });
    QTest::newRow("byte 2 = 0x09: product 1, FORMAT E")
        << dump({{2, 0x09}}) << fields([](DumpFields &f) {
               f.prodId = 1;
               f.smpteDate = 1;
           });

    // Byte 3: SMPTE mode, resync enable, SMPTE window.
    QTest::newRow("byte 3 = 0x08: resync enabled only")
        << dump({{3, 0x08}}) << fields([](DumpFields &f) { f.resyncEnable = true; });
    // 0x74 is 0111 0100: the low three bits give mode 4, bit 3 is clear so resync stays off, and
    // bits 4 to 6 give window 7.
    QTest::newRow("byte 3 = 0x74: mode 4, window 7")
        << dump({{3, 0x74}}) << fields([](DumpFields &f) {
               f.smpteMode = 4;
               f.smpteWindow = 7;
           });
    QTest::newRow("byte 3 = 0xBE: mode 6 (no entry), resync, window 3")
        << dump({{3, 0xBE}}) << fields([](DumpFields &f) {
               f.smpteMode = 6;
               f.resyncEnable = true;
               f.smpteWindow = 3;
           });

    // Bytes 4 to 6: resync time, hours first.
    QTest::newRow("resync 5, 30, 7") << dump({{4, 5}, {5, 30}, {6, 7}})
                                     << fields([](DumpFields &f) { f.resyncTime = "073005"; });
    // 0xE7 is 1110 0111; the hour takes the low five bits, which leaves 7. Minutes and seconds
    // take six, as the next row shows with 0xFB giving 59.
    QTest::newRow("hour byte 0xE7 gives 7")
        << dump({{6, 0xE7}}) << fields([](DumpFields &f) { f.resyncTime = "070000"; });
    QTest::newRow("top bits of minutes and seconds ignored")
        << dump({{4, 0xC9}, {5, 0xFB}, {6, 0x17}})
        << fields([](DumpFields &f) { f.resyncTime = "235909"; });

    // Byte 7: millisecond offset code.
    QTest::newRow("milli code 50")
        << dump({{7, 50}}) << fields([](DumpFields &f) { f.milliCode = 50; });
    QTest::newRow("milli byte 0xB2 acts as 50")
        << dump({{7, 0xB2}}) << fields([](DumpFields &f) { f.milliCode = 50; });
    // The code is seven bits wide and is not checked against a range, so 100 comes through as it
    // is and 0xFF loses just its top bit.
    QTest::newRow("milli code 100 passes through")
        << dump({{7, 100}}) << fields([](DumpFields &f) { f.milliCode = 100; });
    QTest::newRow("milli byte 0xFF gives 127")
        << dump({{7, 0xFF}}) << fields([](DumpFields &f) { f.milliCode = 127; });

    // Bytes 8 to 15: relay seconds and minutes, interleaved.
    QTest::newRow("relay bytes in order")
        << dump({{8, 1}, {9, 2}, {10, 3}, {11, 4}, {12, 5}, {13, 6}, {14, 7}, {15, 8}})
        << fields([](DumpFields &f) {
               f.relaySec = {1, 3, 5, 7};
               f.relayMin = {2, 4, 6, 8};
           });
    // Six bits are kept, so 124 becomes 60 and 127 becomes 63. Values above 59 are not clamped or
    // refused.
    QTest::newRow("relay 60-63 and 124-127")
        << dump({{8, 60}, {9, 63}, {14, 124}, {15, 127}}) << fields([](DumpFields &f) {
               f.relaySec = {60, 0, 0, 60};
               f.relayMin = {63, 0, 0, 63};
           });

    // Byte 16: time code, display format, and bit 2 read two ways.
    QTest::newRow("byte 16 = 0x28: second code 10, KR2, 12 HOUR")
        << dump({{16, 0x28}}) << fields([](DumpFields &f) { f.secondCode = 10; });
    // 0x54 is 0101 0100. Shifted right by two it gives second code 21, and bit 2, the lowest bit
    // of that code, is also the polarity. An odd second code therefore always comes with polarity
    // 1.
    QTest::newRow("byte 16 = 0x54: second code 21, polarity LOW")
        << dump({{16, 0x54}}) << fields([](DumpFields &f) {
               f.secondCode = 21;
               f.syncPolarity = 1;
           });
    QTest::newRow("byte 16 = 0x04: polarity LOW, second code 1")
        << dump({{16, 0x04}}) << fields([](DumpFields &f) {
               f.syncPolarity = 1;
               f.secondCode = 1;
           });
    QTest::newRow("byte 16 = 0x03: KR1, 24 HOUR")
        << dump({{16, 0x03}}) << fields([](DumpFields &f) {
               f.timeCode = 1;
               f.displayFormat = 1;
           });
    // 0xFC shifted right by two would be 63; the code keeps five bits, so bit 7 is dropped and 31
    // remains.
    QTest::newRow("byte 16 = 0xFC: second code 31")
        << dump({{16, 0xFC}}) << fields([](DumpFields &f) {
               f.secondCode = 31;
               f.syncPolarity = 1;
           });
}

void TestDumpDecode::decodesEachFieldFromItsBits()
{
    QFETCH(DumpPayload, payload);
    QFETCH(DumpFields, expected);
    compareFields(decodeDump(payload), expected);
}

// Runs the slots under a QCoreApplication, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestDumpDecode)
#include "test_dumpdecode.moc"
