// SPDX-License-Identifier: MIT
#include "clockcore.h"
#include "commandparser.h"
#include "config/settingscheck.h"
#include "config/settingsframes.h"
#include "reports/dumpdecode.h"

#include <QtTest>

using hv::clocksim::ClockCore;
using hv::clocksim::ClockSettings;
using hv::config::checkSettings;
using hv::config::PanelSettings;
using hv::config::SettingsCheck;

// What a clock does to its settings between taking the frames and reporting them.
using Tamper = void (*)(ClockSettings &);
Q_DECLARE_METATYPE(Tamper)

namespace {

// A panel after a settings report, every list on a row that shows in its own words.
PanelSettings sentSettings(const QString &resyncTime)
{
    PanelSettings s;
    s.timeZoneCode = 0x05; // "-5        (Eastern)"
    s.autoDst = true;
    s.orlixMode = 1;
    s.kr1Mode = 0;
    s.displayMode = 1;
    s.smpteMode = 4;
    s.smpteDate = 2;
    s.smpteWindow = 7;
    s.resyncEnable = true;
    s.resyncTime = resyncTime;
    s.secOffset = 10;   // "0"
    s.milliOffset = 49; // "0", sent as 50
    s.syncPol = 1;      // "LOW"
    s.relayMin = {62, 0, 59, 63};
    s.relaySec = {30, 1, 58, 60};
    return s;
}

// "SEND SETTINGS" into the simulator's clock, which takes the frames as a clock of `model`
// would, then `tamper`, then its settings report as the panel decodes it.
hv::reports::DumpFields roundTrip(const PanelSettings &sent, int prodId, int model, Tamper tamper)
{
    ClockCore clock(model);
    hv::clocksim::CommandParser parser;
    for (const QByteArray &write : hv::config::settingsWrites(sent, prodId).writes)
        for (const hv::clocksim::ParseEvent &event : parser.feed(write))
            clock.apply(event.command, 0);
    if (tamper)
        tamper(clock.settings());
    return hv::reports::decodeDump(clock.dumpPayload());
}

} // namespace

// The settings sent, checked against the clock's report of them.
class TestSettingsCheck : public QObject
{
    Q_OBJECT

private slots:
    void againstTheReport_data();
    void againstTheReport();
};

void TestSettingsCheck::againstTheReport_data()
{
    QTest::addColumn<int>("prodId"); // the model the panel sent for
    QTest::addColumn<int>("model");  // the model that answers
    QTest::addColumn<QString>("resyncTime");
    QTest::addColumn<Tamper>("tamper");
    QTest::addColumn<int>("compared");
    QTest::addColumn<QStringList>("differences");

    const Tamper none = nullptr;
    const QStringList confirmed;
    // 9 settings every model has, the resync time, 8 relay lists; 2 offsets or 1 polarity.
    QTest::newRow("model 0 takes all") << 0 << 0 << "123456" << none << 20 << confirmed;
    QTest::newRow("model 1 takes all") << 1 << 1 << "123456" << none << 19 << confirmed;
    QTest::newRow("model 3 without a resync time") << 3 << 3 << "" << none << 19 << confirmed;
    QTest::newRow("unknown model 2") << 2 << 2 << "12345" << none << 17 << confirmed;
    QTest::newRow("resync time compared as capped")
        << 0 << 0 << "999999" << none << 20 << confirmed;
    QTest::newRow("resync time with negative fields")
        << 0 << 0 << "-1-2-3" << none << 20 << confirmed;

    QTest::newRow("time zone not taken")
        << 0 << 0 << "123456" << Tamper([](ClockSettings &s) { s.zoneCode = 0; }) << 20
        << QStringList{"Time Zone: sent -5 (Eastern), the clock holds 0 (UTC)"};
    QTest::newRow("zone code without an entry")
        << 0 << 0 << "123456" << Tamper([](ClockSettings &s) { s.zoneCode = 13; }) << 20
        << QStringList{"Time Zone: sent -5 (Eastern), the clock holds code 13 (not in the list)"};
    QTest::newRow("check box") << 0 << 0 << "123456"
                               << Tamper([](ClockSettings &s) { s.autoDst = false; }) << 20
                               << QStringList{"Auto DST: sent on, the clock holds off"};
    QTest::newRow("hour format") << 0 << 0 << "123456" << Tamper([](ClockSettings &s) {
        s.display24 = false;
    }) << 20 << QStringList{"Display Format: sent 24 HOUR, the clock holds 12 HOUR"};
    QTest::newRow("SMPTE mode without an entry")
        << 0 << 0 << "123456" << Tamper([](ClockSettings &s) { s.smpteMode = 6; }) << 20
        << QStringList{"SMPTE Mode: sent RT 25 FPS, the clock holds code 6 (not in the list)"};
    QTest::newRow("SMPTE window") << 0 << 0 << "123456" << Tamper([](ClockSettings &s) {
        s.smpteWindow = 0;
    }) << 20 << QStringList{"SMPTE Window: sent 12 FRAMES, the clock holds 3 FRAMES"};
    QTest::newRow("resync time") << 0 << 0 << "999999" << Tamper([](ClockSettings &s) {
        s.resyncHours = 0;
    }) << 20 << QStringList{"Resync SMPTE At: sent 235959, the clock holds 005959"};
    QTest::newRow("resync time not sent is not compared")
        << 0 << 0 << "12345" << Tamper([](ClockSettings &s) { s.resyncHours = 7; }) << 19
        << confirmed;
    QTest::newRow("second offset without an entry")
        << 0 << 0 << "123456" << Tamper([](ClockSettings &s) { s.secondCode = 25; }) << 20
        << QStringList{"Second Offset: sent 0, the clock holds code 25 (not in the list)"};
    QTest::newRow("millisecond offset")
        << 3 << 3 << "123456" << Tamper([](ClockSettings &s) { s.milliCode = 1; }) << 20
        << QStringList{"Millisecond Offset: sent 0, the clock holds +490"};
    QTest::newRow("millisecond code 0")
        << 3 << 3 << "123456" << Tamper([](ClockSettings &s) { s.milliCode = 0; }) << 20
        << QStringList{"Millisecond Offset: sent 0, the clock holds code 0 (not in the list)"};
    QTest::newRow("sync polarity")
        << 1 << 1 << "123456" << Tamper([](ClockSettings &s) { s.syncPolarity = 0; }) << 19
        << QStringList{"Sync Polarity: sent LOW, the clock holds HIGH"};
    QTest::newRow("model 1 reports no millisecond offset")
        << 1 << 1 << "123456" << Tamper([](ClockSettings &s) { s.milliCode = 7; }) << 19
        << confirmed;
    QTest::newRow("relay entries that read alike")
        << 0 << 0 << "123456" << Tamper([](ClockSettings &s) { s.relayMinute[0] = 60; }) << 20
        << QStringList{"Relay 1 minute: sent - (62), the clock holds - (60)"};
    QTest::newRow("several, in the order sent")
        << 0 << 0 << "123456" << Tamper([](ClockSettings &s) {
               s.relaySecond[2] = 0;
               s.zoneCode = 0x15;
               s.kr1Hour24 = true;
           })
        << 20
        << QStringList{"Time Zone: sent -5 (Eastern), the clock holds +5",
                       "KR1 Hour Format: sent 12 HOUR, the clock holds 24 HOUR",
                       "Relay 3 second: sent 58, the clock holds 00"};
    QTest::newRow("another model answers")
        << 0 << 1 << "123456" << none << 18
        << QStringList{"Model: the settings were sent for VR-730, the clock reports VR-610"};
    QTest::newRow("a model with the same settings answers")
        << 0 << 3 << "123456" << none << 20 << confirmed;
}

void TestSettingsCheck::againstTheReport()
{
    QFETCH(int, prodId);
    QFETCH(int, model);
    QFETCH(QString, resyncTime);
    QFETCH(Tamper, tamper);
    QFETCH(int, compared);
    QFETCH(QStringList, differences);

    const PanelSettings sent = sentSettings(resyncTime);
    const SettingsCheck check = checkSettings(sent, prodId, roundTrip(sent, prodId, model, tamper));
    QCOMPARE(check.differences, differences);
    QCOMPARE(check.compared, compared);
    QCOMPARE(check.confirmed(), differences.isEmpty());
}

QTEST_APPLESS_MAIN(TestSettingsCheck)
#include "test_settingscheck.moc"
