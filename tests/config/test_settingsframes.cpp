// SPDX-License-Identifier: MIT
#include "config/settingsframes.h"
#include "wire.h"

#include <QtTest>

using hv::config::PanelSettings;
using hv::config::resyncTimeFrame;
using hv::config::SettingsPlan;
using hv::config::settingsWrites;
using hv::wire::fromHex;
using hv::wire::hex;

Q_DECLARE_METATYPE(hv::config::PanelSettings)

namespace {

// A panel after a settings report: every list has a row, chosen so that no two frames of
// different settings could carry the same argument by accident.
PanelSettings readPanel()
{
    PanelSettings s;
    s.timeZoneCode = 53; // "+5.5"
    s.autoDst = true;
    s.orlixMode = 1;
    s.kr1Mode = 0;
    s.displayMode = 1;
    s.smpteMode = 4;
    s.smpteDate = 2;
    s.smpteWindow = 7;
    s.resyncEnable = true;
    s.resyncTime = QStringLiteral("123456");
    s.secOffset = 10;   // "0"
    s.milliOffset = 49; // "0", sent as 50
    s.syncPol = 1;      // "LOW"
    s.relayMin = {62, 0, 59, 63};
    s.relaySec = {30, 1, 58, 60};
    return s;
}

// The code byte of each write, in order, as one byte string.
QByteArray codesOf(const SettingsPlan &plan)
{
    QByteArray codes;
    for (const QByteArray &w : plan.writes)
        codes.append(w.size() >= 3 ? w.at(w.size() - 3) : '\0');
    return codes;
}

QByteArray writeWithCode(const SettingsPlan &plan, char code)
{
    for (const QByteArray &w : plan.writes)
        if (w.size() >= 3 && w.at(w.size() - 3) == code)
            return w;
    return {};
}

} // namespace

// "SEND SETTINGS": which frames, in which order, with which arguments, and when it refuses.
class TestSettingsFrames : public QObject
{
    Q_OBJECT

private slots:
    void writesInOrder_data();
    void writesInOrder();
    void everyByteForTheGnssModel();
    void argumentOfOneSetting_data();
    void argumentOfOneSetting();
    void refusesListsWithoutValue_data();
    void refusesListsWithoutValue();
    void resyncTime_data();
    void resyncTime();
};

void TestSettingsFrames::writesInOrder_data()
{
    QTest::addColumn<int>("prodId");
    QTest::addColumn<QString>("srt");
    QTest::addColumn<QByteArray>("codes");
    QTest::addColumn<int>("totalBytes");

    QTest::newRow("product 0, 17 writes, 73 bytes")
        << 0 << "123456" << fromHex("0506140C190709080E 0D 0A0B 0F101112 01") << 73;
    QTest::newRow("product 3 as product 0")
        << 3 << "123456" << fromHex("0506140C190709080E 0D 0A0B 0F101112 01") << 73;
    QTest::newRow("product 1, 16 writes, 69 bytes")
        << 1 << "123456" << fromHex("0506140C190709080E 0D 1B 0F101112 01") << 69;
    QTest::newRow("product 2, empty SRT, 14 writes, 59 bytes")
        << 2 << "" << fromHex("0506140C190709080E 0F101112 01") << 59;
    QTest::newRow("product 7 sends no model settings")
        << 7 << "123456" << fromHex("0506140C190709080E 0D 0F101112 01") << 65;
    QTest::newRow("5-character SRT: no resync-time frame")
        << 0 << "12345" << fromHex("0506140C190709080E 0A0B 0F101112 01") << 67;
    QTest::newRow("product 1 without SRT, 15 writes")
        << 1 << "" << fromHex("0506140C190709080E 1B 0F101112 01") << 63;
}

void TestSettingsFrames::writesInOrder()
{
    QFETCH(int, prodId);
    QFETCH(QString, srt);
    QFETCH(QByteArray, codes);
    QFETCH(int, totalBytes);

    PanelSettings settings = readPanel();
    settings.resyncTime = srt;
    const SettingsPlan plan = settingsWrites(settings, prodId);

    QVERIFY2(plan.refusal.isEmpty(), qPrintable(plan.refusal));
    QCOMPARE(hex(codesOf(plan)), hex(codes));
    int total = 0;
    for (const QByteArray &w : plan.writes) {
        QVERIFY2(w.endsWith(fromHex("FA85")), hex(w).constData());
        total += int(w.size());
    }
    QCOMPARE(total, totalBytes);
    QCOMPARE(hex(plan.writes.back()), QByteArray("01 FA 85"));
}

void TestSettingsFrames::everyByteForTheGnssModel()
{
    const SettingsPlan plan = settingsWrites(readPanel(), 0);
    const std::vector<QByteArray> expected = {
        fromHex("3505FA85"),     // zone code 53, "+5.5"
        fromHex("0106FA85"),     // Auto DST checked
        fromHex("0114FA85"),     // Orlix time code row 1
        fromHex("000CFA85"),     // KR1 hour format row 0
        fromHex("0119FA85"),     // display format row 1
        fromHex("0407FA85"),     // SMPTE mode row 4
        fromHex("0209FA85"),     // SMPTE date row 2
        fromHex("0708FA85"),     // SMPTE window row 7
        fromHex("010EFA85"),     // resync enabled
        fromHex("0C22380DFA85"), // resync at 12:34:56
        fromHex("0A0AFA85"),     // second offset "0"
        fromHex("320BFA85"),     // millisecond offset "0": row 49 + 1
        fromHex("3E1E0FFA85"),   // relay 1: "-" (row 62), 30
        fromHex("000110FA85"),   // relay 2
        fromHex("3B3A11FA85"),   // relay 3
        fromHex("3F3C12FA85"),   // relay 4: rows 63 and 60
        fromHex("01FA85"),       // read device
    };
    QCOMPARE(plan.writes.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        QCOMPARE(hex(plan.writes[i]), hex(expected[i]));
}

void TestSettingsFrames::argumentOfOneSetting_data()
{
    QTest::addColumn<PanelSettings>("settings");
    QTest::addColumn<int>("prodId");
    QTest::addColumn<QByteArray>("frame");

    PanelSettings s = readPanel();
    s.timeZoneCode = 12;
    QTest::newRow("time zone -12") << s << 0 << fromHex("0C05FA85");
    s = readPanel();
    s.timeZoneCode = 0;
    QTest::newRow("time zone UTC is code 0") << s << 0 << fromHex("0005FA85");
    s = readPanel();
    s.autoDst = false;
    QTest::newRow("Auto DST clear") << s << 0 << fromHex("0006FA85");
    s = readPanel();
    s.resyncEnable = false;
    QTest::newRow("resync clear") << s << 0 << fromHex("000EFA85");
    s = readPanel();
    s.milliOffset = 0;
    QTest::newRow("millisecond +490 (row 0) sends 1") << s << 0 << fromHex("010BFA85");
    s = readPanel();
    s.milliOffset = 98;
    QTest::newRow("millisecond -490 (row 98) sends 99") << s << 3 << fromHex("630BFA85");
    s = readPanel();
    s.secOffset = 0;
    QTest::newRow("second offset -10 (row 0)") << s << 0 << fromHex("000AFA85");
    s = readPanel();
    s.secOffset = 20;
    QTest::newRow("second offset +10 (row 20)") << s << 3 << fromHex("140AFA85");
    s = readPanel();
    s.syncPol = 0;
    QTest::newRow("sync polarity HIGH") << s << 1 << fromHex("001BFA85");
    s = readPanel();
    QTest::newRow("sync polarity LOW") << s << 1 << fromHex("011BFA85");
}

void TestSettingsFrames::argumentOfOneSetting()
{
    QFETCH(PanelSettings, settings);
    QFETCH(int, prodId);
    QFETCH(QByteArray, frame);

    const SettingsPlan plan = settingsWrites(settings, prodId);
    QVERIFY2(plan.refusal.isEmpty(), qPrintable(plan.refusal));
    const char code = frame.at(frame.size() - 3);
    QCOMPARE(hex(writeWithCode(plan, code)), hex(frame));
}

void TestSettingsFrames::refusesListsWithoutValue_data()
{
    QTest::addColumn<PanelSettings>("settings");
    QTest::addColumn<int>("prodId");
    QTest::addColumn<QString>("missing"); // empty: the transmission goes ahead

    PanelSettings s = readPanel();
    s.timeZoneCode = -1;
    s.smpteMode = -1;
    QTest::newRow("time zone and SMPTE mode") << s << 0 << "Time Zone, SMPTE Mode";

    QTest::newRow("panel before any report")
        << PanelSettings() << 0
        << "Time Zone, Orlix Time Code, KR1 Hour Format, Display Format, SMPTE Mode, SMPTE Date, "
           "SMPTE Window, Second Offset, Millisecond Offset, Relay 1 minute, Relay 1 second, "
           "Relay 2 minute, Relay 2 second, Relay 3 minute, Relay 3 second, Relay 4 minute, "
           "Relay 4 second";

    s = readPanel();
    s.relaySec[2] = -1;
    QTest::newRow("one relay second") << s << 0 << "Relay 3 second";

    s = readPanel();
    s.relayMin[0] = -1;
    QTest::newRow("one relay minute") << s << 2 << "Relay 1 minute";

    s = readPanel();
    s.smpteDate = -1;
    s.smpteWindow = -1;
    QTest::newRow("SMPTE date and window") << s << 1 << "SMPTE Date, SMPTE Window";

    s = readPanel();
    s.milliOffset = -1;
    QTest::newRow("millisecond offset on product 3") << s << 3 << "Millisecond Offset";
    QTest::newRow("millisecond offset not sent by product 1") << s << 1 << "";

    s = readPanel();
    s.secOffset = -1;
    QTest::newRow("second offset on product 0") << s << 0 << "Second Offset";
    QTest::newRow("second offset not sent by product 2") << s << 2 << "";

    s = readPanel();
    s.syncPol = -1;
    QTest::newRow("sync polarity on product 1") << s << 1 << "Sync Polarity";
    QTest::newRow("sync polarity not sent by product 0") << s << 0 << "";

    s = readPanel();
    s.orlixMode = -1;
    s.kr1Mode = -1;
    s.displayMode = -1;
    QTest::newRow("the three format lists")
        << s << 0 << "Orlix Time Code, KR1 Hour Format, Display Format";

    s = readPanel();
    s.resyncTime = QStringLiteral("-5-5-5");
    QTest::newRow("negative resync time is no reason to refuse") << s << 0 << "";
}

void TestSettingsFrames::refusesListsWithoutValue()
{
    QFETCH(PanelSettings, settings);
    QFETCH(int, prodId);
    QFETCH(QString, missing);

    const SettingsPlan plan = settingsWrites(settings, prodId);
    if (missing.isEmpty()) {
        QVERIFY2(plan.refusal.isEmpty(), qPrintable(plan.refusal));
        QVERIFY(!plan.writes.empty());
        return;
    }
    QCOMPARE(plan.writes.size(), std::size_t(0));
    QCOMPARE(plan.refusal, QStringLiteral("Nothing was sent: no value is selected for %1. Press "
                                          "READ DEVICE to read the clock's settings first.")
                               .arg(missing));
}

void TestSettingsFrames::resyncTime_data()
{
    QTest::addColumn<QString>("srt");
    QTest::addColumn<QByteArray>("frame"); // empty: no resync-time frame

    QTest::newRow("'123456'") << "123456" << fromHex("0C22380DFA85");
    QTest::newRow("'999999' capped") << "999999" << fromHex("173B3B0DFA85");
    QTest::newRow("'235959' at the caps") << "235959" << fromHex("173B3B0DFA85");
    QTest::newRow("'ab1234' letters give 0") << "ab1234" << fromHex("000C220DFA85");
    QTest::newRow("' 5 5 5' blanks skipped") << " 5 5 5" << fromHex("0505050DFA85");
    QTest::newRow("'-51234' negative raised to 0") << "-51234" << fromHex("000C220DFA85");
    QTest::newRow("'12-1-9' negatives raised to 0") << "12-1-9" << fromHex("0C00000DFA85");
    QTest::newRow("'.5.6.4' rounded half to even") << ".5.6.4" << fromHex("0001000DFA85");
    QTest::newRow("'12345' no frame") << "12345" << QByteArray();
    QTest::newRow("empty no frame") << "" << QByteArray();
}

void TestSettingsFrames::resyncTime()
{
    QFETCH(QString, srt);
    QFETCH(QByteArray, frame);
    QCOMPARE(hex(resyncTimeFrame(srt)), hex(frame));
}

QTEST_APPLESS_MAIN(TestSettingsFrames)
#include "test_settingsframes.moc"
