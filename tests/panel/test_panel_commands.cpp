// SPDX-License-Identifier: MIT
#include "panel/filepickers.h"
#include "panelfixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFocusFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace hv;
using hv::test::bytes;
using hv::test::dumpFrame;
using hv::test::hex;
using hv::test::PanelFixture;
using hv::wire::fromHex;

namespace {

// Builds the 17-byte settings report most tests here start from; `product` goes into the low bits
// of byte 1. Times lie with the seconds first: bytes 3 to 5 are 5, 30, 7 for 07:30:05, and bytes 7
// to 14 are four second/minute pairs, so byte 8 is relay 1's minute (62). Tests overwrite bytes 0,
// 2 and 8 by index, so the layout must not shift.
QByteArray dumpForProduct(int product)
{
    // Zone 5 with DST, KR1 24 hour, FORMAT E, EBU, resync on at 07:30:05, "6 FRAMES",
    // millisecond code 50, relays 62:30, 01:00, 59:59, 63:60, second code 10 (bit 2 clear).
    QByteArray d = bytes(
        {0x45, 0x08 | 0x20 | product, 0x3A, 5, 30, 7, 50, 30, 62, 0, 1, 59, 59, 60, 63, 0x28, 0});
    // For product 1 byte 15 carries the polarity in bit 2 in place of the second code: 0x28 is 10
    // shifted left by two, 0x04 is that one bit alone.
    if (product == 1)
        d[15] = 0x04; // sync polarity LOW
    return d;
}

// Goes through real mouse events rather than calling a slot, so the button's own signal connection
// is tested too. The tests that look a button up by name need the object name to match, or the
// pointer passed here is null.
void clickButton(QPushButton *button)
{
    QTest::mouseClick(button, Qt::LeftButton);
}

// The status line after the PC's time of day ("14:07:00 ") that begins it.
QString said(const panel::Hv7Panel &w)
{
    const QString line = w.StatusLine->text();
    // A line without a valid time comes back whole behind a marker instead of being cut, so the
    // comparison in the calling test fails and prints what the status line really held.
    if (!QTime::fromString(line.left(8), QStringLiteral("HH:mm:ss")).isValid() ||
        line.mid(8, 1) != QLatin1String(" "))
        return QStringLiteral("<no time of day> ") + line;
    // Eight characters of time and one space are dropped: "14:07:00 Port open" gives "Port open".
    return line.mid(9);
}

// The whole text of the box, first what is wrong and then what to do. The tests compare it
// literally, and swap its line break for " - " where they expect it on the status line.
const QString closedPortBox = QStringLiteral(
    "Com1 (/dev/fake1): the port is not open\nPick Com1 again in the Serial Port list to open it.");

// Replaces the file if it exists, since WriteOnly truncates; the refusal test relies on that to
// mend its file. No text mode is set, so CR LF goes to disk as given. A failed QVERIFY leaves just
// this helper: the test is marked as failed but runs on.
void writeFile(const QString &path, const QByteArray &content)
{
    QFile f(path);
    // The content is on disk once `f` goes out of scope and closes, before the panel is told to
    // read the folder.
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
}

// A DST file: lines 1-5 hold 1 to 5, the table lines 6-101 hold 7, and line 102 is long.
QByteArray validDstFile()
{
    // Five different header values make their order visible on the wire, where they go out as 5 4
    // 3 2 1.
    QList<QByteArray> lines{"1", "2", "3", "4", "5"};
    for (int i = 0; i < 96; ++i)
        lines << "7";
    return wire::dstFileText(lines << "this line is never read");
}

} // namespace

// The buttons that talk to the clock, checked by the bytes the serial line receives.
class PanelCommandsTest : public QObject
{
    Q_OBJECT
private slots:
    void oneTouchButtons_data();
    void oneTouchButtons();
    void setDefaultsAsksFirst_data();
    void setDefaultsAsksFirst();
    void closedPortWritesNothingAndSaysSo_data();
    void closedPortWritesNothingAndSaysSo();
    void refusedWriteStopsTheAction();
    void sendSettings_data();
    void sendSettings();
    void sendSettingsBeforeAnyReportSendsNothing();
    void sendSettingsLeavesResyncTimeAsTyped();
    void settingsCheckedAgainstTheReport_data();
    void settingsCheckedAgainstTheReport();
    void sendSettingsWaitsForAgreement_data();
    void sendSettingsWaitsForAgreement();
    void zoneCodeWithoutARowIsKept();
    void sentSettingsCheckedAgainstAConfirmedReport();
    void changedSettingsMarkedUntilSentOrRead_data();
    void changedSettingsMarkedUntilSentOrRead();
    void missingReportSaysTheClockDidNotAnswer();
    void readDeviceWaitsForTheReport();
    void timeAndDateEntry_data();
    void timeAndDateEntry();
    void dstUpload();
    void dstUploadRefusals_data();
    void dstUploadRefusals();
    void dstUploadWithClosedPortReadsThenWarns();
    void gnssButtons();
};

// Each row names the button by its object name, not its label, with the exact frame and status
// text. Advance and retard differ in the first byte alone, 02 against 01; the resync and read
// requests are a single byte before the closing FA 85.
void PanelCommandsTest::oneTouchButtons_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QByteArray>("written");
    QTest::addColumn<QString>("status");
    QTest::newRow("ADV 5mS") << "Adv5" << fromHex("020AFA85") << "Advance by 5 ms sent";
    QTest::newRow("RET 5mS") << "Ret5" << fromHex("010AFA85") << "Retard by 5 ms sent";
    QTest::newRow("ADV HOUR") << "AdvHour" << fromHex("020BFA85") << "Advance by one hour sent";
    QTest::newRow("RET HOUR") << "RetHour" << fromHex("010BFA85") << "Retard by one hour sent";
    QTest::newRow("RESYNC SMPTE NOW") << "ResyncNow" << fromHex("02FA85") << "SMPTE resync sent";
    QTest::newRow("READ DEVICE") << "ReRead" << fromHex("01FA85")
                                 << "Settings requested from Com1; waiting for the clock's report";
}

void PanelCommandsTest::oneTouchButtons()
{
    QFETCH(QString, button);
    QFETCH(QByteArray, written);
    QFETCH(QString, status);
    PanelFixture f;
    auto &w = f.start();
    // Start-up traffic must not count: the checks below are on exactly what the click writes.
    f.link.writes.clear();
    const QString titleBefore = w.windowTitle();
    clickButton(w.findChild<QPushButton *>(button));
    // One click must give one write holding the whole frame; the size check also guards the index
    // in the next line.
    QCOMPARE(f.link.writes.size(), 1);
    QCOMPARE(hex(f.link.writes[0]), hex(written));
    // The outcome belongs on the status line, so neither the window title nor a warning box may
    // react to these buttons.
    QCOMPARE(w.windowTitle(), titleBefore);
    QCOMPARE(f.warnings.texts, QStringList());
    QCOMPARE(said(w), status);
}

void PanelCommandsTest::setDefaultsAsksFirst_data()
{
    // The fixture's answers are queued before the click: true picks the first choice, Restore, and
    // false picks Cancel.
    QTest::addColumn<QList<bool>>("answers"); // empty: the box closed, its default answer
    QTest::addColumn<QList<QByteArray>>("written");
    QTest::addColumn<QString>("status");
    QTest::newRow("Restore") << QList<bool>{true}
                             << QList<QByteArray>{fromHex("13FA85"), fromHex("01FA85")}
                             << "Factory settings sent to Com1; waiting for the clock's report";
    QTest::newRow("Cancel") << QList<bool>{false} << QList<QByteArray>{}
                            << "Factory settings not restored; nothing was sent";
    QTest::newRow("closed") << QList<bool>{} << QList<QByteArray>{}
                            << "Factory settings not restored; nothing was sent";
}

void PanelCommandsTest::setDefaultsAsksFirst()
{
    QFETCH(QList<bool>, answers);
    QFETCH(QList<QByteArray>, written);
    QFETCH(QString, status);
    PanelFixture f;
    auto &w = f.start();
    f.link.writes.clear();
    f.warnings.answers = answers;
    clickButton(w.DefaultSet);
    // The question is compared in all three rows, so it is asked exactly once whatever the answer.
    QCOMPARE(f.warnings.questions,
             QStringList{QStringLiteral("Restore the clock's factory settings? Every setting of "
                                        "the clock is lost.")});
    QCOMPARE(f.warnings.choices, QStringList{QStringLiteral("Restore/Cancel")});
    // Restore writes the defaults frame and the read-device request, each in its own write.
    QCOMPARE(f.link.writes, written);
    QCOMPARE(f.warnings.texts, QStringList());
    QCOMPARE(said(w), status);
    // `written` doubles as the expectation here: the wait for a report starts when the frames went
    // out and not after a refusal.
    QCOMPARE(w.reportTimer()->isActive(), !written.isEmpty());
}

// Covers buttons of the clock and of the GNSS receiver alike. The DST upload is tested apart
// because it needs a file first.
void PanelCommandsTest::closedPortWritesNothingAndSaysSo_data()
{
    QTest::addColumn<QString>("button");
    for (const char *b : {"ResyncNow", "ReRead", "DefaultSet", "SendButton", "SendTime", "SendDate",
                          "GnssSatSend", "GnssModeSend", "GnssFlashSend", "IniGPS"})
        QTest::newRow(b) << b;
}

void PanelCommandsTest::closedPortWritesNothingAndSaysSo()
{
    QFETCH(QString, button);
    PanelFixture f;
    auto &w = f.start();
    // The report and the two entries below get each button past its own checks. Without them SEND
    // SETTINGS would stop at lists without a value, and the time and date buttons at boxes short
    // of six characters, and the closed port would never be reached.
    test::confirmedReport(f, dumpForProduct(0));
    w.Settime->setText(QStringLiteral("120000"));
    w.Setdate->setText(QStringLiteral("010125"));
    f.link.close();
    // The confirmed report made the panel write a request, so the list is emptied after that and
    // before the click.
    f.link.writes.clear();
    f.warnings.answers = {true}; // SET DEFAULTS is asked about first
    clickButton(w.findChild<QPushButton *>(button));
    QVERIFY(f.link.writes.isEmpty());
    // The box says what to do, and the status line keeps what it said.
    QCOMPARE(f.warnings.texts, QStringList{closedPortBox});
    QCOMPARE(said(w), QString(closedPortBox).replace(QLatin1Char('\n'), QStringLiteral(" - ")));
    // The tool tip starts with the same nine characters of time as the status line, but keeps the
    // box's line break.
    QCOMPARE(w.StatusLine->toolTip().mid(9), closedPortBox);
    // READ DEVICE, SET DEFAULTS and SEND SETTINGS start this timer when their frames go out; with
    // nothing sent it would end in a false report that the clock did not answer.
    QVERIFY(!w.reportTimer()->isActive());
}

void PanelCommandsTest::refusedWriteStopsTheAction()
{
    PanelFixture f;
    auto &w = f.start();
    test::confirmedReport(f, dumpForProduct(0));
    f.link.writes.clear();
    f.link.writeFailure = QStringLiteral("Input/output error");
    // Three writes are accepted and the next one fails, well inside the 17 frames this model gets.
    // The port stays open, so this is the failing write and not the closed port of the test above.
    f.link.writesBeforeFailure = 3;
    clickButton(w.SendButton);
    QCOMPARE(f.link.writes.size(), 3);
    // Comparing with a list of one also proves that the remaining frames do not bring a box each.
    QCOMPARE(f.warnings.texts,
             QStringList{QStringLiteral("Com1 (/dev/fake1): Input/output error\nCheck the cable "
                                        "and the adapter, then pick Com1 again in the Serial "
                                        "Port list.")});
    // Nothing waits for a report the clock was never asked for.
    QVERIFY(!w.reportTimer()->isActive());
}

// The frames expected from SEND SETTINGS, in order. A frame holds its value bytes, then a byte for
// the setting, then FA 85: zone 5 is 05 05 FA 85. The order is part of the check, since other
// tests pick frames out by position.
void PanelCommandsTest::sendSettings_data()
{
    QTest::addColumn<int>("product");
    QTest::addColumn<QString>("srt");
    QTest::addColumn<QByteArrayList>("expected");
    // Nine frames that go out for any product code, the time zone first.
    const QByteArrayList common{fromHex("0505FA85"), fromHex("0106FA85"), fromHex("0014FA85"),
                                fromHex("010CFA85"), fromHex("0019FA85"), fromHex("0207FA85"),
                                fromHex("0109FA85"), fromHex("0308FA85"), fromHex("010EFA85")};
    // Relay times go out minute first, the reverse of the report: bytes 30, 62 there become 3E 1E
    // here. Row values beyond 59 pass unchanged, as in 3F 3C for 63:60. The closing 01 FA 85 asks
    // for the report that is then waited for.
    const QByteArrayList relays{fromHex("3E1E0FFA85"), fromHex("010010FA85"), fromHex("3B3B11FA85"),
                                fromHex("3F3C12FA85"), fromHex("01FA85")};
    // 9 common frames, 3 for the resync time, second code 10 (0A) and millisecond code 50 (32),
    // then 4 relays and the request: 17.
    QTest::newRow("VR-730: 17 writes")
        << 0 << ""
        << common +
               QByteArrayList{fromHex("071E050DFA85"), fromHex("0A0AFA85"), fromHex("320BFA85")} +
               relays;
    // The polarity frame replaces the second and millisecond frames of the other model, hence one
    // write fewer. LOW in the report goes out as 01.
    QTest::newRow("VR-610: 16 writes, polarity eleventh")
        << 1 << ""
        << common + QByteArrayList{fromHex("071E050DFA85"), fromHex("011BFA85")} + relays;
    // Product code 2 gets neither the offsets nor the polarity, and an empty box drops the resync
    // frame: 9 + 5 = 14. The report would have filled the box, so the test clears it.
    QTest::newRow("unknown model, empty resync time: 14 writes") << 2 << "empty" << common + relays;
    // Each pair is capped by itself: 99 becomes 23 for the hour (17) and 59 for minute and second
    // (3B). Product code 3 gets the same offset frames as code 0.
    QTest::newRow("resync time capped")
        << 3 << "999999"
        << common +
               QByteArrayList{fromHex("173B3B0DFA85"), fromHex("0A0AFA85"), fromHex("320BFA85")} +
               relays;
}

// Loads a confirmed report, changes at most the resync time and compares the full list of writes,
// so a missing, extra or misplaced frame fails.
void PanelCommandsTest::sendSettings()
{
    QFETCH(int, product);
    QFETCH(QString, srt);
    QFETCH(QByteArrayList, expected);
    PanelFixture f;
    auto &w = f.start();
    test::confirmedReport(f, dumpForProduct(product));
    // "empty" is a word of the test table that clears the box; an empty string leaves the time
    // from the report in place.
    if (srt == QLatin1String("empty"))
        w.SRT->clear();
    else if (!srt.isEmpty())
        w.SRT->setText(srt);
    f.link.writes.clear();
    clickButton(w.SendButton);
    QCOMPARE(f.warnings.texts, QStringList());
    // Both lists are turned into hex text so that a mismatch is printed in readable form.
    QByteArrayList got;
    for (const QByteArray &b : f.link.writes)
        got << hex(b);
    QByteArrayList want;
    for (const QByteArray &b : expected)
        want << hex(b);
    QCOMPARE(got, want);
    // The number in the message counts the closing read request as well, so it equals the number
    // of writes.
    QCOMPARE(said(w), QStringLiteral("Settings sent to Com1 (%1 frames); waiting for the clock's "
                                     "report")
                          .arg(expected.size()));
    QVERIFY(w.reportTimer()->isActive());
    // Single shot, because one missing report must be announced once and not again at each
    // interval.
    QVERIFY(w.reportTimer()->isSingleShot());
    QCOMPARE(w.reportTimer()->interval(), panel::Hv7Panel::ReportWaitMs);
}

// Sending takes its values from the lists, and a list without a value has nothing to send. The
// test checks this for a window that never had a report and then for a single list a report could
// not fill.
void PanelCommandsTest::sendSettingsBeforeAnyReportSendsNothing()
{
    PanelFixture f;
    auto &w = f.start();
    f.link.writes.clear();
    clickButton(w.SendButton);
    QVERIFY(f.link.writes.isEmpty());
    QCOMPARE(f.warnings.texts.size(), 1);
    QVERIFY(f.warnings.texts[0].contains(QStringLiteral("Time Zone")));
    QVERIFY(f.warnings.texts[0].contains(QStringLiteral("READ DEVICE")));

    // A report whose SMPTE mode fits no entry leaves that one list without a value.
    QByteArray dump = dumpForProduct(0);
    // Differs from the usual 0x3A in one bit, enough to give a mode no entry stands for while the
    // rest of the report stays valid.
    dump[2] = 0x3E;
    f.warnings.texts.clear();
    test::confirmedReport(f, dump);
    QCOMPARE(f.warnings.texts.size(), 1); // the value without an entry
    f.warnings.texts.clear();
    f.link.writes.clear(); // the request to confirm the report
    clickButton(w.SendButton);
    QVERIFY(f.link.writes.isEmpty());
    QCOMPARE(f.warnings.texts.size(), 1);
    QVERIFY(f.warnings.texts[0].contains(QStringLiteral("SMPTE Mode")));
    // The box must name just the list that lacks a value: the zone was filled by this report,
    // though the first box named it.
    QVERIFY(!f.warnings.texts[0].contains(QStringLiteral("Time Zone")));
}

// The entry is cut into pairs: "-5" is no usable hour and becomes 0, "12" and "34" become 0C and
// 22. The corrected value goes to the wire alone; the box keeps what was typed.
void PanelCommandsTest::sendSettingsLeavesResyncTimeAsTyped()
{
    PanelFixture f;
    auto &w = f.start();
    test::confirmedReport(f, dumpForProduct(0));
    w.SRT->setText(QStringLiteral("-51234"));
    f.link.writes.clear();
    clickButton(w.SendButton);
    // The resync time is the tenth frame, after the nine common ones. value() gives an empty array
    // if there are fewer, so the test fails with a message instead of reading past the end.
    QCOMPARE(hex(f.link.writes.value(9)), hex(fromHex("000C220DFA85")));
    QCOMPARE(w.SRT->text(), QStringLiteral("-51234"));
}

void PanelCommandsTest::settingsCheckedAgainstTheReport_data()
{
    // The clock answers with the report it held before: each setting changed in the window
    // before SEND SETTINGS is one the clock did not take.
    QTest::addColumn<int>("product");
    QTest::addColumn<QStringList>("changed"); // controls moved to their first entry
    // These are the beginnings of the lines, compared with startsWith, so a row can stop before
    // the part it does not want to spell out.
    QTest::addColumn<QStringList>("named");   // what the one box names, one line each
    QTest::addColumn<QString>("status");
    // The total depends on the model: 20 settings for the VR-730, and 19 for the VR-610, which has
    // the polarity in place of two offsets.
    QTest::newRow("VR-730, all taken")
        << 0 << QStringList() << QStringList() << "The clock confirms all 20 settings";
    QTest::newRow("VR-610, all taken")
        << 1 << QStringList() << QStringList() << "The clock confirms all 19 settings";
    QTest::newRow("time zone refused")
        << 0 << QStringList{"TimeZone"} << QStringList{"Time Zone: sent "}
        << "The clock reports 1 of the 20 settings sent differently: Time Zone: sent ";
    // The relay is changed before the polarity, yet the polarity is named first: differences are
    // listed in the order of the settings, not of the changes.
    QTest::newRow("a relay and the polarity refused")
        << 1 << QStringList{"RlySec_0", "SyncPol"}
        << QStringList{"Sync Polarity: sent HIGH, the clock holds LOW",
                       "Relay 1 second: sent 00, the clock holds 30"}
        << "The clock reports 2 of the 19 settings sent differently: Sync Polarity: sent HIGH, "
           "the clock holds LOW; Relay 1 second: sent 00, the clock holds 30";
}

// Runs the whole round trip: report, change, send, two equal answers, comparison. The answers are
// the old report, so just the settings touched in `changed` can differ.
void PanelCommandsTest::settingsCheckedAgainstTheReport()
{
    QFETCH(int, product);
    QFETCH(QStringList, changed);
    QFETCH(QStringList, named);
    QFETCH(QString, status);
    PanelFixture f;
    auto &w = f.start();
    const QByteArray held = dumpFrame(dumpForProduct(product));
    test::confirmedReport(f, dumpForProduct(product));
    // Remembered before the change, to prove at the end that the lists went back to the clock's
    // values.
    QMap<QString, int> shown; // what each changed list showed from the clock's report
    for (const QString &name : changed) {
        auto *list = w.findChild<QComboBox *>(name);
        QVERIFY(list);
        shown[name] = list->currentIndex();
        // The first entry must differ from what the report holds, or nothing would be changed; the
        // rows name controls for which that is so.
        list->setCurrentIndex(0);
    }
    clickButton(w.SendButton);
    QVERIFY(w.reportTimer()->isActive());
    // The first report is checked only once the next one confirms it.
    f.link.inject(held);
    // Injected bytes wait until the panel's tick reads them, so each report needs its own tick.
    w.tick();
    QCOMPARE(f.warnings.texts, QStringList());
    // Still running after the first answer: the panel has asked again and is waiting for the
    // confirming report.
    QVERIFY(w.reportTimer()->isActive());
    f.link.inject(held);
    w.tick();

    QVERIFY(!w.reportTimer()->isActive());
    if (named.isEmpty()) {
        QCOMPARE(f.warnings.texts, QStringList());
    } else {
        // One box, naming each difference on a line of its own, and saying what to do.
        QCOMPARE(f.warnings.texts.size(), 1);
        const QStringList lines = f.warnings.texts[0].split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), named.size() + 2);
        for (int i = 0; i < named.size(); ++i)
            QVERIFY2(lines[i + 1].startsWith(named[i]), qPrintable(lines[i + 1]));
        QVERIFY2(lines.last().contains(QStringLiteral("SEND SETTINGS")), qPrintable(lines.last()));
    }
    // The box's text stays on the status line; the line said after it, in one line, waits
    // for its minute and is in the log meanwhile.
    const QString summary = w.eventLog().entries().back().text;
    QVERIFY2(summary.startsWith(status), qPrintable(summary));
    // Without a difference there is no warning in the way and the summary is on the status line
    // itself. Otherwise the line starts with the box's opening line and first difference, joined
    // by a space.
    if (named.isEmpty())
        QCOMPARE(said(w), summary);
    else
        QVERIFY2(said(w).startsWith(f.warnings.texts[0].section(QLatin1Char('\n'), 0, 0) +
                                    QLatin1Char(' ') + named.first()),
                 qPrintable(said(w)));
    // The controls show what the clock holds.
    for (const QString &name : changed)
        QCOMPARE(w.findChild<QComboBox *>(name)->currentIndex(), shown[name]);

    // The next report is news of its own, not compared again.
    f.pass(std::chrono::seconds(60));
    test::confirmedReport(f, dumpForProduct(product));
    // The count must not grow: a second comparison with the values sent would bring another box.
    QCOMPARE(f.warnings.texts.size(), named.isEmpty() ? 0 : 1);
    QCOMPARE(said(w), QStringLiteral("Settings read from the clock (%1): all %2 confirmed")
                          .arg(product == 0 ? "VR-730" : "VR-610")
                          .arg(product == 0 ? 20 : 19));
}

void PanelCommandsTest::sendSettingsWaitsForAgreement_data()
{
    // After a report two agreed on (zone -5, relay 1's minute the "-" of row 62), READ DEVICE
    // brings `reports`, each {zone byte, relay 1's minute}; then the clock may stop answering,
    // and the user may pick relay 1's minute. SEND SETTINGS sends all or nothing.
    QTest::addColumn<QList<QList<int>>>("reports");
    QTest::addColumn<bool>("silent");
    QTest::addColumn<int>("pick");     // the row picked in relay 1's minute list; -1: none
    QTest::addColumn<QString>("zone"); // shown after the reports
    QTest::addColumn<QString>("box");
    QTest::addColumn<QByteArray>("relayFrame"); // the relay 1 frame sent; empty: nothing sent

    // The zone differs in the first report and then agrees, while relay 1's minute never repeats.
    // That shows agreement is judged setting by setting: the zone is accepted although the relay
    // is not.
    const QList<QList<int>> relayDiffers{{0x62, 1}, {0x45, 2}, {0x45, 3}, {0x45, 4}};
    const QString refused = QStringLiteral(
        "Nothing was sent: the clock's reports did not agree on Relay 1 minute read as 01, 02, "
        "03 and 04.\nPick a value for each, or press READ DEVICE to read them again.");
    const QString eastern = QStringLiteral("-5        (Eastern)");
    const QString utc = QStringLiteral("0         (UTC)");
    // Two equal reports settle everything, so nothing has to be picked and relay row 62 goes out
    // as 3E.
    QTest::newRow("agreed: sent at once") << QList<QList<int>>{{0x45, 62}, {0x45, 62}} << false
                                          << -1 << eastern << QString() << fromHex("3E1E0FFA85");
    QTest::newRow("every relay differs: nothing sent")
        << relayDiffers << true << -1 << eastern << refused << QByteArray();
    // Row 10 replaces the unsettled minute, giving 0A with the second unchanged at 1E.
    QTest::newRow("every relay differs, one picked")
        << relayDiffers << true << 10 << eastern << QString() << fromHex("0A1E0FFA85");
    // Picking the value the list shows is a choice too.
    QTest::newRow("every relay differs, the one shown picked again")
        << relayDiffers << true << 62 << eastern << QString() << fromHex("3E1E0FFA85");
    // One report, and then no answer: what it read as the earlier round agreed is taken.
    QTest::newRow("one report as before, then no answer")
        << QList<QList<int>>{{0x40, 62}} << true << -1 << utc << QString() << fromHex("3E1E0FFA85");
    // The single report says 07 where the earlier round agreed on 62. With no second report to
    // back it, neither value may be sent. The zone 0x40 does match the earlier round and is kept.
    QTest::newRow("one report otherwise, then no answer")
        << QList<QList<int>>{{0x40, 7}} << true << -1 << utc
        << "Nothing was sent: the clock's reports did not agree on Relay 1 minute read once, as "
           "07.\nPick a value for each, or press READ DEVICE to read them again."
        << QByteArray();
}

// First a baseline is confirmed, then READ DEVICE starts a new round with the row's reports. The
// panel is checked after that round, then after the pick and the click, and in the refused rows
// once more after a fresh, confirmed reading.
void PanelCommandsTest::sendSettingsWaitsForAgreement()
{
    QFETCH(QList<QList<int>>, reports);
    QFETCH(bool, silent);
    QFETCH(int, pick);
    QFETCH(QString, zone);
    QFETCH(QString, box);
    QFETCH(QByteArray, relayFrame);
    PanelFixture f;
    auto &w = f.start();
    QByteArray held = dumpForProduct(0);
    // The baseline is UTC so that a row ending at Eastern proves its zone came from the new
    // reports and was not left over.
    held[0] = 0x40; // UTC, with DST
    test::confirmedReport(f, held);
    clickButton(w.ReRead);
    for (const QList<int> &r : reports) {
        QByteArray dump = dumpForProduct(0);
        dump[0] = static_cast<char>(r[0]);
        dump[8] = static_cast<char>(r[1]);
        f.link.inject(dumpFrame(dump));
        w.tick();
    }
    // Calls the timeout handler directly, which spares the test the real wait.
    if (silent)
        w.reportOverdue();
    // The zone is taken where the reports agreed; relay 1's minute keeps what it held.
    QCOMPARE(w.TimeZone->currentText(), zone);
    // Checked before any pick: the list still shows the baseline's row, whatever the unsettled
    // reports said.
    QCOMPARE(w.RlyMin[0]->currentIndex(), 62);
    // Marked, naming what the reports read, until picked or read again.
    if (reports.size() == 4)
        QVERIFY2(w.RlyMin[0]->toolTip().startsWith(
                     QLatin1String("Not confirmed: Relay 1 minute read as 01, 02, 03 and 04")),
                 qPrintable(w.RlyMin[0]->toolTip()));
    if (pick >= 0) {
        w.RlyMin[0]->setCurrentIndex(pick);
        // setCurrentIndex does not emit activated(), which Qt keeps for a user's choice. It must
        // be sent by hand, above all for row 62, where the index does not change and this signal
        // is the one trace of the pick.
        emit w.RlyMin[0]->activated(pick);
    }
    f.link.writes.clear();
    clickButton(w.SendButton);
    QCOMPARE(f.warnings.texts, box.isEmpty() ? QStringList() : QStringList{box});
    QCOMPARE(f.warnings.questions, QStringList());
    if (relayFrame.isEmpty()) {
        QVERIFY(f.link.writes.isEmpty());
        // Read again, and agreed on, the setting goes out.
        test::confirmedReport(f, dumpForProduct(0));
        // Forget the refusal's box before the second attempt, so that the empty list below speaks
        // for that attempt alone.
        f.warnings.texts.clear();
        f.link.writes.clear();
        clickButton(w.SendButton);
        QCOMPARE(f.warnings.texts, QStringList());
        // The fresh report holds 62:30 for relay 1, so the shared checks below expect that frame
        // in these rows too.
        relayFrame = fromHex("3E1E0FFA85");
    }
    // The whole list goes out, in its order, the zone the clock's.
    QCOMPARE(f.link.writes.size(), 17);
    // Row 24 of the list is UTC and goes out as 00; the other zone used here is Eastern, code 05.
    QCOMPARE(hex(f.link.writes.first()),
             hex(fromHex(w.TimeZone->currentIndex() == 24 ? "0005FA85" : "0505FA85")));
    // Relay 1 is the 13th frame: nine common ones, the resync time and the two offsets come before
    // it.
    QCOMPARE(hex(f.link.writes.value(12)), hex(relayFrame));
    QCOMPARE(hex(f.link.writes.last()), QByteArray("01 FA 85"));
}

// A zone code without a row of the list is shown as what it is, and sent back as the clock's
// own until the user picks a zone.
void PanelCommandsTest::zoneCodeWithoutARowIsKept()
{
    PanelFixture f;
    auto &w = f.start();
    QByteArray dump = dumpForProduct(0);
    // The low bits carry the zone and 0x40 is the DST bit of the usual 0x45. Code 13 goes back out
    // as 0D.
    dump[0] = 0x40 | 13;
    test::confirmedReport(f, dump);
    QCOMPARE(w.TimeZone->currentText(), QStringLiteral("code 13 (not in the list)"));
    QCOMPARE(f.warnings.texts, QStringList());
    f.link.writes.clear();
    clickButton(w.SendButton);
    QCOMPARE(hex(f.link.writes.value(0)), hex(fromHex("0D05FA85")));

    // Picked, a zone of the list goes out; the clock's next report takes the extra row away.
    w.TimeZone->setCurrentIndex(14);
    // A user's pick is marked by activated(), which setCurrentIndex alone does not emit. Row 14 is
    // sent as code 05: the row number is not the code on the wire.
    emit w.TimeZone->activated(14);
    f.link.writes.clear();
    clickButton(w.SendButton);
    QCOMPARE(hex(f.link.writes.value(0)), hex(fromHex("0505FA85")));
    test::confirmedReport(f, dumpForProduct(0));
    // The regular list has 49 rows; a 50th would mean the row added for code 13 was left behind.
    QCOMPARE(w.TimeZone->count(), 49);
    QCOMPARE(w.TimeZone->currentText(), QStringLiteral("-5        (Eastern)"));
}

// Compares what was sent with a confirmed answer and not with the first one to arrive, so one
// damaged byte raises no false difference.
void PanelCommandsTest::sentSettingsCheckedAgainstAConfirmedReport()
{
    PanelFixture f;
    auto &w = f.start();
    test::confirmedReport(f, dumpForProduct(0));
    clickButton(w.SendButton);
    // The first answer has a damaged zone byte; the two after it agree with what was sent.
    QByteArray damaged = dumpForProduct(0);
    // Reads as another zone than the 0x45 that was sent, so comparing this report at once would
    // bring a box.
    damaged[0] = 0x46;
    // The second report disagrees with the first and settles nothing; the third equals the second,
    // and just then is the comparison made.
    for (const QByteArray &report : {damaged, dumpForProduct(0), dumpForProduct(0)}) {
        f.link.inject(dumpFrame(report));
        w.tick();
    }
    QCOMPARE(f.warnings.texts, QStringList());
    QCOMPARE(said(w), QStringLiteral("The clock confirms all 20 settings"));
    QCOMPARE(w.TimeZone->currentText(), QStringLiteral("-5        (Eastern)"));
}

// Both buttons must clear the marks, one by sending the changes and the other by asking for the
// clock's own values.
void PanelCommandsTest::changedSettingsMarkedUntilSentOrRead_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("status"); // after it
    QTest::newRow("SEND SETTINGS")
        << "SendButton"
        << "Settings sent to Com1 (17 frames); waiting for the clock's report";
    QTest::newRow("READ DEVICE") << "ReRead"
                                 << "Settings requested from Com1; waiting for the clock's report";
}

void PanelCommandsTest::changedSettingsMarkedUntilSentOrRead()
{
    QFETCH(QString, button);
    QFETCH(QString, status);
    PanelFixture f;
    auto &w = f.start();
    // A marked control has a focus frame named after it with "Mark" added, attached to that
    // control. A frame that is absent or attached elsewhere counts as no mark.
    const auto markOn = [&w](QWidget *control) {
        auto *mark = w.findChild<QFocusFrame *>(control->objectName() + QStringLiteral("Mark"));
        return mark && mark->widget() == control;
    };
    // A report writing the controls changes nothing of the user's.
    test::confirmedReport(f, dumpForProduct(0));
    // The casts give the braced list one element type, which the loop needs, as the controls are
    // of different classes.
    for (QWidget *control : {static_cast<QWidget *>(w.TimeZone), static_cast<QWidget *>(w.SRT),
                             static_cast<QWidget *>(w.RlyMin[3])})
        QVERIFY2(!markOn(control), qPrintable(control->objectName()));

    w.TimeZone->setCurrentIndex(0);
    QCOMPARE(said(w), QStringLiteral("1 setting changed, not sent: Time Zone"));
    w.SecOffset->setCurrentIndex(13);
    // The count and the names cover what is changed at this moment, not just the latest change.
    QCOMPARE(said(w), QStringLiteral("2 settings changed, not sent: Time Zone, Second Offset"));
    QVERIFY(markOn(w.TimeZone));
    QVERIFY(markOn(w.SecOffset));
    QVERIFY(!markOn(w.MilliOffset));
    // The old value is taken from the list entry with its run of spaces reduced to one.
    QCOMPARE(w.TimeZone->toolTip(), QStringLiteral("Changed, not sent (was -5 (Eastern))"));
    // Put back, a setting is no longer changed.
    w.SecOffset->setCurrentIndex(10);
    QVERIFY(!markOn(w.SecOffset));
    QCOMPARE(said(w), QStringLiteral("1 setting changed, not sent: Time Zone"));
    w.DSTMode->setChecked(false);
    w.SRT->setText(QStringLiteral("120000"));
    // Names come in the order of the settings; the offset put back above is no longer among them.
    QCOMPARE(said(w), QStringLiteral("3 settings changed, not sent: Time Zone, Auto DST, Resync "
                                     "SMPTE At"));
    QCOMPARE(w.SRT->toolTip(), QStringLiteral("Changed, not sent (was 073005)"));

    clickButton(w.findChild<QPushButton *>(button));
    QCOMPARE(said(w), status);
    // The marks go with the click itself. No report has been injected since, so they do not wait
    // for the clock's answer.
    for (QWidget *control : {static_cast<QWidget *>(w.TimeZone), static_cast<QWidget *>(w.DSTMode),
                             static_cast<QWidget *>(w.SRT)})
        QVERIFY2(!markOn(control), qPrintable(control->objectName()));
    QCOMPARE(w.TimeZone->toolTip(), QString());
    // With the mark gone the box has its own hint again, where the zone list has none.
    QCOMPARE(w.SRT->toolTip(), QStringLiteral("HHMMSS"));
}

void PanelCommandsTest::missingReportSaysTheClockDidNotAnswer()
{
    PanelFixture f;
    auto &w = f.start();
    test::confirmedReport(f, dumpForProduct(0));
    // A change is needed for the last part: the late report holds the old zone, so a comparison
    // that was still pending would bring a box.
    w.TimeZone->setCurrentIndex(0);
    clickButton(w.SendButton);
    QVERIFY(w.reportTimer()->isActive());
    // Three seconds without a report.
    w.reportOverdue();
    QCOMPARE(said(w), QStringLiteral("The clock did not answer: no settings report from Com1 "
                                     "within 3 s - Check the cable and the port, then press "
                                     "READ DEVICE."));
    // The handler was called directly while the timer ran, so it has to stop the timer itself or
    // the message would come a second time.
    QVERIFY(!w.reportTimer()->isActive());
    QCOMPARE(f.warnings.texts, QStringList());
    // A report that comes later is read, not compared with what was sent.
    test::confirmedReport(f, dumpForProduct(0));
    QCOMPARE(f.warnings.texts, QStringList());
    QCOMPARE(said(w), QStringLiteral("Settings read from the clock (VR-730): all 20 confirmed"));
}

// Follows one reading from request to confirmation: the wait covers both reports and ends with the
// second. An unknown product is read all the same, under its code.
void PanelCommandsTest::readDeviceWaitsForTheReport()
{
    PanelFixture f;
    auto &w = f.start();
    clickButton(w.ReRead);
    QVERIFY(w.reportTimer()->isActive());
    QByteArray unknown(17, '\0');
    unknown[1] = 2; // a product code no model carries
    f.link.inject(dumpFrame(unknown));
    w.tick();
    // It asks once more, and waits for that report as well.
    QCOMPARE(hex(f.link.writes.last()), QByteArray("01 FA 85"));
    QVERIFY(w.reportTimer()->isActive());
    QCOMPARE(said(w), QStringLiteral("Settings report received from Com1; asking the clock again "
                                     "to confirm it"));
    f.link.inject(dumpFrame(unknown));
    w.tick();
    QVERIFY(!w.reportTimer()->isActive());
    // 18 settings are common to all products; the VR-730 adds two offsets and the VR-610 the
    // polarity, which gives their 20 and 19.
    QCOMPARE(said(w), QStringLiteral("Settings read from the clock (product code 2): all 18 "
                                     "confirmed"));
}

// `hint` describes the entry before SEND and `status` what became of it, so corrections must show
// in both. Times go out as hour, minute, second; dates are typed month first but go out as day,
// month, year.
void PanelCommandsTest::timeAndDateEntry_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("written");
    QTest::addColumn<QString>("hint"); // the box's tool tip as typed; empty: its own
    QTest::addColumn<QString>("status");
    QTest::newRow("time") << "Settime"
                          << "235959" << fromHex("173B3B03FA85") << ""
                          << "Time 23:59:59 sent";
    // Each pair is one above its range and is corrected and named on its own. 24 is not taken as
    // midnight.
    QTest::newRow("time capped")
        << "Settime"
        << "246060" << fromHex("173B3B03FA85")
        << "hours 24 read as 23\nminutes 60 read as 59\nseconds 60 read as 59\nSEND will set "
           "the clock to 23:59:59"
        << "Time 23:59:59 sent (hours 24 read as 23; minutes 60 read as 59; seconds 60 read as "
           "59)";
    QTest::newRow("hours 25") << "Settime"
                              << "255959" << fromHex("173B3B03FA85")
                              << "hours 25 read as 23\nSEND will set the clock to 23:59:59"
                              << "Time 23:59:59 sent (hours 25 read as 23)";
    QTest::newRow("time too short")
        << "Settime"
        << "12345" << QByteArray() << "SEND sends nothing until the box holds 6 characters (HHMMSS)"
        << "Time not sent: SEND sends nothing until the box holds 6 characters (HHMMSS)";
    // Year 00 is taken as 2020, a leap year, so day 29 stays: 1D 02 14 is 29, 2, 20.
    QTest::newRow("leap day kept")
        << "Setdate"
        << "022900" << fromHex("1D021404FA85")
        << "year 00 read as 2020\nSEND will set the clock to 29 February 2020"
        << "Date 29 February 2020 sent (year 00 read as 2020)";
    // The day is limited by the month typed: April has 30 days, so 31 becomes 1E.
    QTest::newRow("day first on the wire") << "Setdate"
                                           << "043125" << fromHex("1E041904FA85")
                                           << "day 31 is not in April: SEND will send 30\nSEND "
                                              "will set the clock to 30 April 2025"
                                           << "Date 30 April 2025 sent (day 31 is not in April: "
                                              "sent as 30)";
    // Typed day first, 31 lands where the month belongs and becomes January, while 12 is taken as
    // the day: 0C 01 1A.
    QTest::newRow("a day-first date") << "Setdate"
                                      << "311226" << fromHex("0C011A04FA85")
                                      << "month 31 is not a month: SEND will send January\nSEND "
                                         "will set the clock to 12 January 2026"
                                      << "Date 12 January 2026 sent (month 31 is not a month: "
                                         "sent as January)";
    // The text is read in pairs and a blank in a pair is passed over: "1 ", "5 " and "30" give 5
    // January 2030. The six characters are there, so no hint appears.
    QTest::newRow("blanks skipped") << "Setdate"
                                    << "1 5 30" << fromHex("05011E04FA85") << ""
                                    << "Date 5 January 2030 sent";
    // An empty box keeps its own tool tip, unlike one that is partly filled; the refusal is first
    // mentioned after SEND.
    QTest::newRow("date empty") << "Setdate"
                                << "" << QByteArray() << ""
                                << "Date not sent: SEND sends nothing until the box holds 6 "
                                   "characters (MMDDYY)";
}

void PanelCommandsTest::timeAndDateEntry()
{
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(QByteArray, written);
    QFETCH(QString, hint);
    QFETCH(QString, status);
    PanelFixture f;
    auto &w = f.start();
    f.link.writes.clear();
    auto *edit = w.findChild<QLineEdit *>(box);
    // Taken before typing, because the tip changes with the entry.
    const QString ownTip = edit->toolTip();
    // Types key by key, as a user would, so the hint is worked out from the box's own edit
    // signals.
    QTest::keyClicks(edit, typed);
    QCOMPARE(edit->toolTip(), hint.isEmpty() ? ownTip : hint);
    clickButton(box == QLatin1String("Settime") ? w.SendTime : w.SendDate);
    QCOMPARE(f.link.writes.size(), written.isEmpty() ? 0 : 1);
    if (!written.isEmpty())
        QCOMPARE(hex(f.link.writes[0]), hex(written));
    QCOMPARE(edit->text(), typed); // the box keeps what was typed
    QCOMPARE(f.warnings.texts, QStringList());
    QCOMPARE(said(w), status);
}

void PanelCommandsTest::dstUpload()
{
    PanelFixture f;
    // The file is in place before the panel is pointed at the folder, since the first file is
    // selected at that moment.
    const QString folder = f.dir.filePath(QStringLiteral("dst"));
    QDir().mkpath(folder);
    writeFile(folder + QStringLiteral("/table.txt"), validDstFile());
    auto &w = f.start();
    QVERIFY(w.Dir1->setPath(folder).ok()); // selects the first file, as a user's choice does
    f.link.writes.clear();
    clickButton(w.SendDST);
    QCOMPARE(f.warnings.texts, QStringList());
    QCOMPARE(f.link.writes.size(), 1);
    const QByteArray sent = f.link.writes[0];
    // 8 bytes of header frame and three blocks of 32 table values with a 3-byte ending: 8 + 3 x 35
    // = 113. The whole table is one write.
    QCOMPARE(sent.size(), 113);
    QCOMPARE(hex(sent.left(8)), hex(fromHex("050403020115FA85")));
    // The first block's ending sits right behind its 32 values, at offset 40; the last block ends
    // in 18.
    QCOMPARE(hex(sent.mid(8 + 32, 3)), hex(fromHex("16FA85")));
    QCOMPARE(sent.mid(8, 32), QByteArray(32, '\x07'));
    QCOMPARE(hex(sent.right(3)), hex(fromHex("18FA85")));
    // The file's header reads 1 2 3 4 5; the wire carries it the other way round.
    QCOMPARE(said(w),
             QStringLiteral("DST table sent (113 bytes, header 1 2 3 4 5 as in the file, sent "
                            "reversed)"));
}

void PanelCommandsTest::dstUploadRefusals_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("box"); // <path> stands for the file's path
    QByteArray longLine = validDstFile();
    longLine.replace(longLine.indexOf("7\r\n"), 1, "100");
    QByteArray hundred = "1\r\n2\r\n3\r\n4\r\n5\r\n";
    // 5 + 95 lines are one short of the 101 needed.
    for (int i = 0; i < 95; ++i)
        hundred += "7\r\n";
    const QByteArray lfOnly = QByteArray(validDstFile()).replace("\r\n", "\n");
    // "Invalid File" first, then the line, what is wrong and how to fix it.
    QTest::newRow("three characters")
        << longLine << "Invalid File\n<path>: line 6 reads '100': at most 2 characters a line";
    QTest::newRow("line feeds only")
        << lfOnly
        << QStringLiteral("Invalid File\n<path>: line 1 is %1 characters long: this file's lines "
                          "end in LF only; the clock's DST files need CR LF line ends (for "
                          "example `unix2dos table.txt`)")
               .arg(lfOnly.size());
    QTest::newRow("100 lines")
        << hundred
        << "<path>: the file ends after line 100; a DST date file needs 101 lines\nAdd the "
           "missing line 101: one value from 0 to 99 a line, each line ended by CR LF (lines 1 "
           "to 5 are the header, 6 to 101 the table)";
    // "-1" fits the two-character limit, so it is the sign that gets it refused, with the line
    // number that held 3.
    QTest::newRow("negative")
        << QByteArray(validDstFile()).replace("3\r\n", "-1\r\n")
        << "<path>: line 3 reads '-1': a DST date file value cannot be negative\nChange line 3 "
           "to a number from 0 to 99.";
}

// Three uploads in one window: a faulty file, no file at all and a mended one. The box count runs
// on across them.
void PanelCommandsTest::dstUploadRefusals()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, box);
    PanelFixture f;
    const QString folder = f.dir.filePath(QStringLiteral("dst"));
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/table.txt");
    writeFile(path, content);
    auto &w = f.start();
    QVERIFY(w.Dir1->setPath(folder).ok());
    f.link.writes.clear();
    const QString before = said(w);
    clickButton(w.SendDST);
    QVERIFY(f.link.writes.isEmpty());
    // replace() changes `box` itself, so the comparison with the status line below already has the
    // real path in it.
    QCOMPARE(f.warnings.texts, QStringList{box.replace(QStringLiteral("<path>"), path)});
    // The status line keeps what the box said, on one line; nothing sent is claimed.
    QVERIFY(said(w) != before);
    QCOMPARE(said(w), QString(box).replace(QLatin1Char('\n'), QStringLiteral(" - ")));

    // An empty folder: nothing selected, the open fails, nothing is sent.
    const QString empty = f.dir.filePath(QStringLiteral("empty"));
    QDir().mkpath(empty);
    QVERIFY(w.Dir1->setPath(empty).ok());
    // With no row selected SEND DST has no file to open; that must end in a box of its own, the
    // second one.
    QCOMPARE(w.File1->selectedRow(), -1);
    clickButton(w.SendDST);
    QVERIFY(f.link.writes.isEmpty());
    QCOMPARE(f.warnings.texts.size(), 2);

    // The file mended and sent: the success takes the warning off the status line at once; the
    // mark stays until the log has been seen.
    writeFile(path, validDstFile());
    // Setting the folder again selects the file once more, after the empty folder had left nothing
    // selected.
    QVERIFY(w.Dir1->setPath(folder).ok());
    clickButton(w.SendDST);
    QCOMPARE(f.link.writes.size(), 1);
    QVERIFY2(said(w).startsWith(QLatin1String("DST table sent")), qPrintable(said(w)));
    QVERIFY(!w.WarningMark->isHidden());
}

// The file is a valid one, so the closed port is the sole cause of the box, and a box about the
// file would fail the test.
void PanelCommandsTest::dstUploadWithClosedPortReadsThenWarns()
{
    PanelFixture f;
    const QString folder = f.dir.filePath(QStringLiteral("dst"));
    QDir().mkpath(folder);
    writeFile(folder + QStringLiteral("/table.txt"), validDstFile());
    auto &w = f.start();
    QVERIFY(w.Dir1->setPath(folder).ok());
    f.link.close();
    clickButton(w.SendDST);
    QCOMPARE(f.warnings.texts, QStringList{closedPortBox});
}

void PanelCommandsTest::gnssButtons()
{
    PanelFixture f;
    auto &w = f.start();
    // Fixes the date the panel takes for today; with the real one the last frames would change
    // every day.
    w.setTodaySource([] { return QDate(2024, 3, 15); });
    f.link.writes.clear();
    clickButton(w.GnssModeSend); // the heading row goes out as mode 0
    QCOMPARE(said(w),
             QStringLiteral("GNSS time mode 0 sent to the receiver (the list shows its heading)"));
    // Three ticked boxes go out together in one byte, 07, and are named in the same order on the
    // status line.
    w.GPSCheck->setChecked(true);
    w.GLOCheck->setChecked(true);
    w.GALCheck->setChecked(true);
    clickButton(w.GnssSatSend);
    QCOMPARE(said(w), QStringLiteral("GNSS systems sent to the receiver: GPS, GLONASS, GALILEO"));
    // Row 2 is sent as mode 2, so the row number is the mode; that is also why the heading in row
    // 0 counts as mode 0.
    w.GnssTimeMode->setCurrentIndex(2);
    clickButton(w.GnssModeSend);
    QCOMPARE(said(w), QStringLiteral("GNSS time mode sent to the receiver: UTC (GPS) (mode 2)"));
    clickButton(w.GnssFlashSend);
    QCOMPARE(said(w), QStringLiteral("Save to flash sent to the GNSS receiver"));
    clickButton(w.IniGPS);
    QCOMPARE(said(w), QStringLiteral("GNSS receiver date sent: 15 March 2024"));
    clickButton(w.IniGPS); // twice is twice
    QByteArrayList got;
    for (const QByteArray &b : f.link.writes)
        got << hex(b);
    // Six clicks, six frames in click order. The byte before 0D 0A is the XOR of those after 40
    // 40: 53, 74 and 00 give 27. In the date frame 03 0F 07 E8 is month 3, day 15, year 2024. The
    // closing 1B FA 85 is the clock's own frame ending, put around the receiver's message.
    QCOMPARE(got, (QByteArrayList{
                      hex(fromHex("4040537400270D0A1BFA85")),
                      hex(fromHex("4040536307370D0A1BFA85")),
                      hex(fromHex("4040537402250D0A1BFA85")),
                      hex(fromHex("4040536D013F0D0A1BFA85")),
                      hex(fromHex("40404762030F07E8000000000000C60D0A1BFA85")),
                      hex(fromHex("40404762030F07E8000000000000C60D0A1BFA85")),
                  }));
}

// Supplies main() with an application object and runs the private slots as tests, each with its
// `_data` rows. The moc file has to be included below because the Q_OBJECT class is defined in
// this source file and not in a header.
QTEST_MAIN(PanelCommandsTest)
#include "test_panel_commands.moc"
