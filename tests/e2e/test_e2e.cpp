// SPDX-License-Identifier: MIT
#include "e2efixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <algorithm>

using namespace hv;
using hv::test::PanelAction;
using hv::test::PanelAndClock;
using hv::test::SettingsChange;

// The panel against the clock simulator: what the user sees and what the clock then holds.
class EndToEndTest : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test pairs each test slot with the slot of the same name plus _data and runs it once for
    // each row added there. Renaming one of a pair without the other leaves the test without its
    // rows, so the QFETCH calls fail.
    void startUpShowsTheClocksSettings_data();
    void startUpShowsTheClocksSettings();
    void timeFrameReachesTheDisplay_data();
    void timeFrameReachesTheDisplay();
    void sentSettingsReachTheClockAndComeBack_data();
    void sentSettingsReachTheClockAndComeBack();
    void setDefaultsRestoresTheFactorySettings_data();
    void setDefaultsRestoresTheFactorySettings();
    void typedTimeAndDateMoveTheClock_data();
    void typedTimeAndDateMoveTheClock();
    void eachModelGetsItsLayout_data();
    void eachModelGetsItsLayout();
    void stepButtonsStepTheVr610sClock_data();
    void stepButtonsStepTheVr610sClock();
};

namespace {

// Selects by position because text is not enough everywhere: in a relay minute list both row 62
// and row 63 read "-", and only the row number tells which of them was sent.
void byRow(QComboBox *list, int row)
{
    list->setCurrentIndex(row);
}

// Every field away from its factory value, and none at a list's first or last row only.
void moveEveryField(clocksim::ClockSettings &s)
{
    // Half-hour zones have codes of their own: 0x39 is +9.5 and 0x35 is +5.5, while a whole
    // negative zone is its plain number, 0x05 for -5 and 0x0C for -12.
    s.zoneCode = 0x39; // +9.5
    s.autoDst = false;
    s.smpteMode = 3;
    s.smpteWindow = 7;
    s.smpteDate = 3;
    s.kr1Hour24 = false;
    s.resyncEnabled = true;
    s.resyncHours = 23;
    s.resyncMinutes = 5;
    s.resyncSeconds = 9;
    // Millisecond codes run against the offsets: 1 is +490 and 99 is -490. Second codes run with
    // them, ten above the offset, so 20 is +10, 7 is -3 and 0 is -10.
    s.milliCode = 1;
    s.secondCode = 20;
    // 63 here and 60 among the seconds are "-" entries. One relay thus combines a "-" minute with
    // a real second and another a real minute with a "-" second, so a mix-up of the two arrays or
    // of the relays shows.
    s.relayMinute = {63, 59, 1, 30};
    s.relaySecond = {0, 58, 2, 60};
    s.timeCode = 0;
    s.display24 = false;
}

// What the controls read after moveEveryField, so a value changed there must change here too. The
// number in brackets after "-" is the row, which keeps equal-looking entries apart. The 18 entries
// are those common to the models; each row of data appends what its model has besides.
const QStringList movedPicture{QStringLiteral("TimeZone=+9.5    (C. Australia)"),
                               QStringLiteral("DSTMode=clear"),
                               QStringLiteral("KR1Mode=12 HOUR"),
                               QStringLiteral("SMPTEDate=DOY"),
                               QStringLiteral("SMPTEMode=RT 30 FPS"),
                               QStringLiteral("SMPTEWin=12 FRAMES"),
                               QStringLiteral("ResyncEN=checked"),
                               QStringLiteral("SRT=230509"),
                               QStringLiteral("RlyMin_0=-(63)"),
                               QStringLiteral("RlySec_0=00"),
                               QStringLiteral("RlyMin_1=59"),
                               QStringLiteral("RlySec_1=58"),
                               QStringLiteral("RlyMin_2=01"),
                               QStringLiteral("RlySec_2=02"),
                               QStringLiteral("RlyMin_3=30"),
                               QStringLiteral("RlySec_3=-(60)"),
                               QStringLiteral("OrlixMode=KR2"),
                               QStringLiteral("DisplayMode=12 HOUR")};

} // namespace

void EndToEndTest::startUpShowsTheClocksSettings_data()
{
    QTest::addColumn<int>("model");
    QTest::addColumn<SettingsChange>("clockState");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QStringList>("picture");

    // Held as a SettingsChange, not as a bare lambda, because the type streamed into a row has to
    // be exactly the type of its column. The other rows wrap their functions for the same reason.
    const SettingsChange factory = [](clocksim::ClockSettings &) {};
    QTest::newRow("VR-730 at factory settings")
        << 0 << factory << QStringLiteral("VR-730 Horavane") << test::factoryPicture(0);
    QTest::newRow("VR-730 with every field moved")
        << 0 << SettingsChange(moveEveryField) << QStringLiteral("VR-730 Horavane")
        << movedPicture +
               QStringList{QStringLiteral("MilliOffset=+490"), QStringLiteral("SecOffset=+10")};
    // Complements the row above: together they cover both ends of the two offset lists, +490 and
    // +10 there, -490 and -10 here.
    QTest::newRow("VR-760 offsets at the other ends")
        << 3 << SettingsChange([](clocksim::ClockSettings &s) {
               s.milliCode = 99;
               s.secondCode = 0;
           })
        << QStringLiteral("VR-760 Horavane")
        << test::withEntries(test::factoryPicture(3),
                             {QStringLiteral("MilliOffset=-490"), QStringLiteral("SecOffset=-10")});
    // Bit 2 of the last settings byte is the polarity here, not part of a second offset.
    QTest::newRow("VR-610 with low sync polarity")
        << 1 << SettingsChange([](clocksim::ClockSettings &s) {
               moveEveryField(s);
               s.syncPolarity = 1;
           })
        << QStringLiteral("VR-610 Horavane")
        << movedPicture + QStringList{QStringLiteral("SyncPol=LOW")};
}

void EndToEndTest::startUpShowsTheClocksSettings()
{
    QFETCH(int, model);
    QFETCH(SettingsChange, clockState);
    QFETCH(QString, caption);
    QFETCH(QStringList, picture);

    PanelAndClock f(model);
    QVERIFY2(f.setUpError.isEmpty(), qPrintable(f.setUpError));
    // The clock is changed before the panel starts, so the start-up report already carries these
    // values and the controls can have them from nowhere else.
    clockState(f.sim.clock().settings());
    auto &w = f.startPanel();
    QVERIFY(f.takeDump());

    QCOMPARE(w.caption(), caption);
    // Compares the whole set of controls at once, so a value that lands in the wrong control fails
    // as well as one that is lost.
    QCOMPARE(test::settingsPicture(w, model), picture);
    QCOMPARE(int(w.ProdID), model);
    // Start-up asks for the settings, once more to confirm them, and sends nothing else.
    QCOMPARE(f.sim.stats().commandsReceived, 2);
    QCOMPARE(f.sim.stats().dumpsSent, 2);
    // The total is the number of entries in the picture: 18 common ones plus two offsets make 20,
    // while the VR-610 has one polarity instead and makes 19.
    QVERIFY2(
        w.StatusLine->text().endsWith(QStringLiteral("all %1 confirmed").arg(model == 1 ? 19 : 20)),
        qPrintable(w.StatusLine->text()));
    QCOMPARE(f.warnings.texts, QStringList());
}

// Each row gives a UTC host time and the local text it must become, chosen so that the zone shift
// also has to carry into the date.
void EndToEndTest::timeFrameReachesTheDisplay_data()
{
    QTest::addColumn<QDateTime>("host");
    QTest::addColumn<int>("zoneCode");
    QTest::addColumn<bool>("autoDst");
    QTest::addColumn<int>("satellites");
    QTest::addColumn<QString>("shown");

    QTest::newRow("Eastern in winter") << test::utc(2025, 1, 15, 12, 34, 56) << 0x05 << true << 9
                                       << QStringLiteral("01-15-2025     07:34:56");
    // 03:00:05 less five hours plus one for summer time is 23:00:05 on the day before, so the date
    // has to step back from the 4th to the 3rd.
    QTest::newRow("Eastern in summer, back across midnight")
        << test::utc(2025, 7, 4, 3, 0, 5) << 0x05 << true << 14
        << QStringLiteral("07-03-2025     23:00:05");
    // 18:45 plus 5 h 30 min is 00:15 on the next day, which carries through day, month and year at
    // once.
    QTest::newRow("+5.5 into the new year") << test::utc(2025, 12, 31, 18, 45, 0) << 0x35 << false
                                            << 6 << QStringLiteral("01-01-2026     00:15:00");
    QTest::newRow("UTC without summer time, single digits get their zero")
        << test::utc(2025, 3, 9, 4, 7, 5) << 0x00 << false << 11
        << QStringLiteral("03-09-2025     04:07:05");
}

void EndToEndTest::timeFrameReachesTheDisplay()
{
    QFETCH(QDateTime, host);
    QFETCH(int, zoneCode);
    QFETCH(bool, autoDst);
    QFETCH(int, satellites);
    QFETCH(QString, shown);

    PanelAndClock f(0);
    QVERIFY2(f.setUpError.isEmpty(), qPrintable(f.setUpError));
    auto &w = f.startPanel();
    QVERIFY(f.takeDump());
    // The zone changes after the panel has read the settings, so the right text can only come from
    // the clock's time frame and not from what the panel's own zone control holds.
    f.sim.clock().settings().zoneCode = std::uint8_t(zoneCode);
    f.sim.clock().settings().autoDst = autoDst;
    f.sim.clock().setSatellites(satellites);
    f.setHostTime(host);

    const QString before = w.Timedis->text();
    f.sim.emitTimeFrameNow();
    // Waits for the frame to be received without ticking, which holds the test between arrival and
    // display so that the two can be checked apart.
    QVERIFY(QTest::qWaitFor([&] { return w.rx().TimeFlag == 1; }, 5000));
    // The count shows on arrival; the time waits for the tick.
    QCOMPARE(w.SatNum->text(), QString::number(satellites));
    QCOMPARE(w.Timedis->text(), before);
    w.tick();
    QCOMPARE(w.Timedis->text(), shown);
    QCOMPARE(f.warnings.texts, QStringList());
}

void EndToEndTest::sentSettingsReachTheClockAndComeBack_data()
{
    QTest::addColumn<int>("model");
    QTest::addColumn<PanelAction>("edit");
    QTest::addColumn<SettingsChange>("expected");
    QTest::addColumn<QStringList>("readBack"); // where the dump shows other than was typed

    // An empty readBack means the clock's report must show exactly what was typed. Only rows where
    // the panel alters or leaves out the input name the entries that come back different.
    const auto row = [](const char *name, int model, PanelAction edit, SettingsChange expected,
                        QStringList readBack = {}) {
        QTest::newRow(name) << model << edit << expected << readBack;
    };
    using W = panel::Hv7Panel;
    using S = clocksim::ClockSettings;
    // findText matches the whole entry by default. This works because the +5.5 entry has no place
    // name behind it; for +9.5 the full text with its region would be needed.
    row(
        "time zone +5.5", 0,
        [](W &w) { w.TimeZone->setCurrentIndex(w.TimeZone->findText(QStringLiteral("+5.5"))); },
        [](S &s) { s.zoneCode = 0x35; });
    // The list is in order of offset, not of code: row 0 is sent as 0x0C, so the panel must
    // translate the row and not send it as it stands.
    row(
        "time zone -12, the first entry", 0, [](W &w) { byRow(w.TimeZone, 0); },
        [](S &s) { s.zoneCode = 0x0C; });
    row(
        "auto DST off", 0, [](W &w) { w.DSTMode->setChecked(false); },
        [](S &s) { s.autoDst = false; });
    row(
        "relay 3 at 59:07", 0,
        [](W &w) {
            // Relays count from 1 in the names of the rows and from 0 in the arrays, so relay 3 is
            // index 2. The row in the list is the value sent.
            byRow(w.RlyMin[2], 59);
            byRow(w.RlySec[2], 7);
        },
        [](S &s) {
            s.relayMinute[2] = 59;
            s.relaySecond[2] = 7;
        });
    row(
        "relay 1 minute '-' of row 62, relay 4 second 30", 0,
        [](W &w) {
            // Row 62 must arrive as 62 and not be turned into the other "-" row, 63.
            byRow(w.RlyMin[0], 62);
            byRow(w.RlySec[3], 30);
        },
        [](S &s) {
            s.relayMinute[0] = 62;
            s.relaySecond[3] = 30;
        });
    row(
        "SMPTE mode RT 25 FPS", 0, [](W &w) { byRow(w.SMPTEMode, 4); },
        [](S &s) { s.smpteMode = 4; });
    row(
        "SMPTE date DOY and window 12 frames", 0,
        [](W &w) {
            byRow(w.SMPTEDate, 3);
            byRow(w.SMPTEWin, 7);
        },
        [](S &s) {
            s.smpteDate = 3;
            s.smpteWindow = 7;
        });
    row(
        "KR2 time code, KR1 and display on 12 hours", 0,
        [](W &w) {
            byRow(w.OrlixMode, 0);
            byRow(w.KR1Mode, 0);
            byRow(w.DisplayMode, 0);
        },
        [](S &s) {
            s.timeCode = 0;
            s.kr1Hour24 = false;
            s.display24 = false;
        });
    row(
        "resync enabled at 07:30:05", 0,
        [](W &w) {
            w.ResyncEN->setChecked(true);
            w.SRT->setText(QStringLiteral("073005"));
        },
        [](S &s) {
            s.resyncEnabled = true;
            s.resyncHours = 7;
            s.resyncMinutes = 30;
            s.resyncSeconds = 5;
        });
    // Each pair of digits is capped by itself: 99 hours become 23, 99 minutes and 99 seconds
    // become 59. The box still reads 999999 until the report replaces it with 235959.
    row(
        "resync time capped on the way out", 0,
        [](W &w) { w.SRT->setText(QStringLiteral("999999")); },
        [](S &s) {
            s.resyncHours = 23;
            s.resyncMinutes = 59;
            s.resyncSeconds = 59;
        },
        {QStringLiteral("SRT=235959")});
    // Fewer than six characters are no time, so no resync command goes out and the clock keeps its
    // 000000. That is also why this row expects one frame less.
    row(
        "resync time of 5 characters left out", 0,
        [](W &w) { w.SRT->setText(QStringLiteral("12345")); }, [](S &) {},
        {QStringLiteral("SRT=000000")});
    // The codes of this list start at 1, so row 98 goes out as 99. The second offset below starts
    // at 0 and sends its row unchanged.
    row(
        "millisecond offset -490", 0, [](W &w) { byRow(w.MilliOffset, 98); },
        [](S &s) { s.milliCode = 99; });
    row(
        "second offset +10", 0, [](W &w) { byRow(w.SecOffset, 20); },
        [](S &s) { s.secondCode = 20; });
    row(
        "VR-760 second offset -3", 3, [](W &w) { byRow(w.SecOffset, 7); },
        [](S &s) { s.secondCode = 7; });
    row(
        "VR-610 sync polarity LOW", 1, [](W &w) { byRow(w.SyncPol, 1); },
        [](S &s) { s.syncPolarity = 1; });
    // On this model codes 10 and 11 step the clock, so the offsets must stay at home.
    row(
        "VR-610 keeps its hidden offsets to itself", 1,
        [](W &w) {
            // Both lists are moved although the model hides them. If either were sent, the clock
            // would take it for a step, and its offset or the count of frames would give it away.
            byRow(w.SecOffset, 0);
            byRow(w.MilliOffset, 0);
        },
        [](S &) {});
}

// Sends one edit through the whole loop: control, command, clock, report and back to the control.
// The clock is checked before the report is shown, so a fault in sending is told apart from a
// fault in reading.
void EndToEndTest::sentSettingsReachTheClockAndComeBack()
{
    QFETCH(int, model);
    QFETCH(PanelAction, edit);
    QFETCH(SettingsChange, expected);
    QFETCH(QStringList, readBack);

    PanelAndClock f(model);
    QVERIFY2(f.setUpError.isEmpty(), qPrintable(f.setUpError));
    auto &w = f.startPanel();
    QVERIFY(f.takeDump());
    // A copy of everything the clock holds, with only the expected change applied. The later
    // comparison therefore also fails when sending disturbs a setting that was not edited.
    clocksim::ClockSettings want = f.sim.clock().settings();
    expected(want);
    edit(w);
    // Taken before the click, so it records what the user typed, even where the panel caps or
    // drops it on the way out.
    const QStringList edited = test::settingsPicture(w, model);
    const clocksim::SimulatorStats before = f.sim.stats();

    QTest::mouseClick(w.SendButton, Qt::LeftButton);
    // Stops once the report has arrived but before it is shown. The controls can then be scrambled
    // in between, and what they read afterwards must come from the report.
    QVERIFY(QTest::qWaitFor([&] { return w.rx().DumpFlag == 1; }, 5000));

    QCOMPARE(test::describe(f.sim.clock().settings()), test::describe(want));
    // None of the settings commands may move the time. This matters on the VR-610, where a stray
    // offset command would step the clock.
    QCOMPARE(f.sim.clock().offsetMs(), qint64(0));
    // Every frame was a command the clock took, the last one the read-device request.
    const clocksim::SimulatorStats &after = f.sim.stats();
    // Sending transmits all the settings, not just the edited one: 16 commands, or 15 on the
    // VR-610, plus the request. A resync time that is not six characters long takes one away, so
    // "12345" on a VR-730 gives 17 - 1 = 16.
    const int frames = (model == 1 ? 16 : 17) - (w.SRT->text().size() == 6 ? 0 : 1);
    QCOMPARE(after.commandsReceived - before.commandsReceived, frames);
    QCOMPARE(after.commandsAccepted - before.commandsAccepted, frames);
    QCOMPARE(after.unparsable, 0);
    // One report so far. The confirming request goes out only in takeDump below, so this check has
    // to come before it.
    QCOMPARE(after.dumpsSent - before.dumpsSent, 1);

    // Only the dump can put the controls back now.
    test::scrambleSettings(w, model);
    QVERIFY(f.takeDump()); // and the report that confirms it
    // Compares with the typed picture, except for the entries in readBack: after 999999 the other
    // controls must match as edited while SRT reads 235959.
    QCOMPARE(test::settingsPicture(w, model), test::withEntries(edited, readBack));
    QCOMPARE(f.warnings.texts, QStringList());
    // The report was compared with what was sent, and the clock took all of it.
    QVERIFY2(w.StatusLine->text().contains(QStringLiteral("The clock confirms all")),
             qPrintable(w.StatusLine->text()));
}

void EndToEndTest::setDefaultsRestoresTheFactorySettings_data()
{
    QTest::addColumn<int>("model");
    QTest::newRow("VR-730") << 0;
    QTest::newRow("VR-610") << 1;
}

// Starts from a clock with its settings moved, confirms the question and checks both sides: the
// clock must hold the factory settings and the panel must show them.
void EndToEndTest::setDefaultsRestoresTheFactorySettings()
{
    QFETCH(int, model);

    PanelAndClock f(model);
    QVERIFY2(f.setUpError.isEmpty(), qPrintable(f.setUpError));
    moveEveryField(f.sim.clock().settings());
    // moveEveryField leaves the polarity alone, so it is moved here; otherwise the comparison with
    // the factory settings would pass for this field even if nothing restored it.
    f.sim.clock().settings().syncPolarity = 1;
    auto &w = f.startPanel();
    QVERIFY(f.takeDump());
    // Makes sure there is something to restore. Without this, a button that did nothing could
    // still pass when the start-up values happened to equal the defaults.
    QVERIFY(test::settingsPicture(w, model) != test::factoryPicture(model));
    const clocksim::SimulatorStats before = f.sim.stats();

    // The answer has to be queued before the click, because the question is asked while the click
    // is being handled.
    f.warnings.answers = {true}; // "Restore"
    QTest::mouseClick(w.DefaultSet, Qt::LeftButton);
    QCOMPARE(f.warnings.questions.size(), 1);
    QVERIFY(f.takeDump());

    QCOMPARE(test::describe(f.sim.clock().settings()), test::describe(clocksim::factorySettings()));
    // The defaults, the read-device request and the one that confirms its report.
    QCOMPARE(f.sim.stats().commandsAccepted - before.commandsAccepted, 3);
    QCOMPARE(test::settingsPicture(w, model), test::factoryPicture(model));
    QCOMPARE(f.warnings.texts, QStringList());
}

// The typed digits are UTC, the time as HHMMSS and the date as MMDDYY. Setting one keeps the
// other: a time leaves the date at 15 January, a date leaves the time at 12:00:00.
void EndToEndTest::typedTimeAndDateMoveTheClock_data()
{
    QTest::addColumn<QString>("box"); // "time" or "date"
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QDateTime>("clockUtc"); // the host stands at 2025-01-15 12:00:00 UTC

    const QString time = QStringLiteral("time");
    const QString date = QStringLiteral("date");
    QTest::newRow("time 23:59:59")
        << time << QStringLiteral("235959") << test::utc(2025, 1, 15, 23, 59, 59);
    // Hour 24 is capped to 23 and does not roll over to the next day; minute and second 60 become
    // 59.
    QTest::newRow("time 24:60:60 capped")
        << time << QStringLiteral("246060") << test::utc(2025, 1, 15, 23, 59, 59);
    // Midnight UTC on the 15th is 19:00 on the 14th in the clock's zone, so the local date must
    // not leak into the UTC date that is kept.
    QTest::newRow("time midnight, the day before in the zone")
        << time << QStringLiteral("000000") << test::utc(2025, 1, 15, 0, 0, 0);
    QTest::newRow("date 29 February of a leap year")
        << date << QStringLiteral("022924") << test::utc(2024, 2, 29, 12, 0, 0);
    // The day is limited by the month it falls in: 31 becomes 30 for April, while the January row
    // below keeps its 31.
    QTest::newRow("date 31 April becomes the 30th, in summer time")
        << date << QStringLiteral("043125") << test::utc(2025, 4, 30, 12, 0, 0);
    QTest::newRow("date month 13 becomes January")
        << date << QStringLiteral("133125") << test::utc(2025, 1, 31, 12, 0, 0);
    // Each part has a lower limit: month 00 and day 00 become 1, and year 00 becomes 2020 instead
    // of 2000.
    QTest::newRow("date all zero becomes 1 January 2020")
        << date << QStringLiteral("000000") << test::utc(2020, 1, 1, 12, 0, 0);
}

void EndToEndTest::typedTimeAndDateMoveTheClock()
{
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(QDateTime, clockUtc);

    PanelAndClock f(0);
    QVERIFY2(f.setUpError.isEmpty(), qPrintable(f.setUpError));
    auto &w = f.startPanel();
    QVERIFY(f.takeDump());
    const clocksim::SimulatorStats before = f.sim.stats();

    if (box == QLatin1String("time")) {
        w.Settime->setText(typed);
        QTest::mouseClick(w.SendTime, Qt::LeftButton);
    } else {
        w.Setdate->setText(typed);
        QTest::mouseClick(w.SendDate, Qt::LeftButton);
    }
    // The click only queues the command, so the test waits until the simulator has counted it.
    // Received and accepted are counted apart, which is why acceptance gets its own check.
    QVERIFY(QTest::qWaitFor(
        [&] { return f.sim.stats().commandsReceived == before.commandsReceived + 1; }, 5000));
    QCOMPARE(f.sim.stats().commandsAccepted - before.commandsAccepted, 1);
    QCOMPARE(f.sim.clock().clockUtc(f.hostMs), clockUtc);

    // The next time frame shows the clock's new time in its own zone (-5, with summer time).
    QVERIFY(f.takeTimeFrame());
    QCOMPARE(w.Timedis->text(), test::displayText(f.sim.clock().clockLocal(f.hostMs)));
    // Checks the display without relying on displayText. Only minutes and seconds are compared,
    // because summer time changes the hour: on 30 April the zone is at -4, not -5, but a shift of
    // whole hours leaves mm:ss as it is.
    QVERIFY(w.Timedis->text().endsWith(
        clockUtc.addSecs(-5 * 3600).time().toString(QStringLiteral("mm:ss"))));
    QCOMPARE(f.warnings.texts, QStringList());
}

// The lists are object names, grouped by what appears and disappears together. Hidden and disabled
// are listed apart because they differ: the VR-610's offsets are hidden but stay enabled, and
// Label20 is hidden on a VR-730 without being disabled.
void EndToEndTest::eachModelGetsItsLayout_data()
{
    QTest::addColumn<int>("model");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QStringList>("hidden");
    QTest::addColumn<QStringList>("disabled");

    const QStringList steps{QStringLiteral("Adv5"), QStringLiteral("Ret5"),
                            QStringLiteral("AdvHour"), QStringLiteral("RetHour")};
    const QStringList gnss{QStringLiteral("Frame5"), QStringLiteral("SatNum"),
                           QStringLiteral("Label22")};
    const QStringList polarity{QStringLiteral("Label20"), QStringLiteral("SyncPol")};
    const QStringList offsets{QStringLiteral("Label1"), QStringLiteral("Label8"),
                              QStringLiteral("MilliOffset"), QStringLiteral("SecOffset")};

    QTest::newRow("0: VR-730") << 0 << QStringLiteral("VR-730 Horavane") << polarity + steps
                               << QStringList{QStringLiteral("SyncPol")} + steps;
    QTest::newRow("1: VR-610") << 1 << QStringLiteral("VR-610 Horavane") << offsets + gnss
                               << QStringList();
    QTest::newRow("3: VR-760") << 3 << QStringLiteral("VR-760 Horavane") << polarity + steps + gnss
                               << QStringList{QStringLiteral("SyncPol")} + steps;
    // An unknown code leaves the model's controls as they were; only the GNSS part goes.
    QTest::newRow("5: unknown") << 5 << QStringLiteral(" Horavane") << gnss << QStringList();
}

void EndToEndTest::eachModelGetsItsLayout()
{
    QFETCH(int, model);
    QFETCH(QString, caption);
    QFETCH(QStringList, hidden);
    QFETCH(QStringList, disabled);

    PanelAndClock f(model);
    QVERIFY2(f.setUpError.isEmpty(), qPrintable(f.setUpError));
    auto &w = f.startPanel();
    // Until the first report is shown the panel does not know its model and carries a neutral
    // caption. This has to be checked before takeDump, which replaces it.
    QCOMPARE(w.caption(), QStringLiteral("Horavane 3"));
    QVERIFY(f.takeDump());

    QCOMPARE(w.caption(), caption);
    QCOMPARE(int(w.ProdID), model);
    // Holds all 13 controls that the groups in the data name, so a control hidden or disabled
    // beyond the expected ones is caught too. A control added to a group must be added here as
    // well.
    const QList<QWidget *> modelControls{w.Label20, w.SyncPol, w.Adv5,   w.Ret5,        w.AdvHour,
                                         w.RetHour, w.Label1,  w.Label8, w.MilliOffset, w.SecOffset,
                                         w.Frame5,  w.SatNum,  w.Label22};
    QStringList isHidden;
    QStringList isDisabled;
    for (const QWidget *c : modelControls) {
        // isHidden() tells whether the control itself was hidden, whatever the state of its
        // parents; isVisible() would also be false for a control inside a hidden frame.
        // isEnabled() below does take disabled parents into account.
        if (c->isHidden())
            isHidden << c->objectName();
        if (!c->isEnabled())
            isDisabled << c->objectName();
    }
    // The expected names come in the order of their groups and the found ones in the order of
    // modelControls, so both are sorted to compare contents only.
    std::sort(hidden.begin(), hidden.end());
    std::sort(disabled.begin(), disabled.end());
    std::sort(isHidden.begin(), isHidden.end());
    std::sort(isDisabled.begin(), isDisabled.end());
    QCOMPARE(isHidden, hidden);
    QCOMPARE(isDisabled, disabled);
    QCOMPARE(f.warnings.texts, QStringList());
}

void EndToEndTest::stepButtonsStepTheVr610sClock_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<qint64>("stepMs");

    QTest::newRow("ADV 5mS") << QStringLiteral("Adv5") << qint64(5);
    QTest::newRow("RET 5mS") << QStringLiteral("Ret5") << qint64(-5);
    QTest::newRow("ADV HOUR") << QStringLiteral("AdvHour") << qint64(3600 * 1000);
    QTest::newRow("RET HOUR") << QStringLiteral("RetHour") << qint64(-3600 * 1000);
}

// Clicks one step button and follows its effect to the clock's offset and then to the display,
// while the settings must stay at their factory values.
void EndToEndTest::stepButtonsStepTheVr610sClock()
{
    QFETCH(QString, button);
    QFETCH(qint64, stepMs);

    PanelAndClock f(1);
    QVERIFY2(f.setUpError.isEmpty(), qPrintable(f.setUpError));
    auto &w = f.startPanel();
    QVERIFY(f.takeDump());
    auto *b = w.findChild<QPushButton *>(button);
    QVERIFY(b);
    // A disabled button ignores the click, and the wait below would then run out after five
    // seconds without telling why.
    QVERIFY(!b->isHidden() && b->isEnabled());
    const clocksim::SimulatorStats before = f.sim.stats();

    QTest::mouseClick(b, Qt::LeftButton);
    QVERIFY(QTest::qWaitFor(
        [&] { return f.sim.stats().commandsReceived == before.commandsReceived + 1; }, 5000));
    QCOMPARE(f.sim.stats().commandsAccepted - before.commandsAccepted, 1);
    // The signed offset proves both size and direction. The display works in whole seconds, so it
    // cannot confirm the size of a 5 ms step by itself.
    QCOMPARE(f.sim.clock().offsetMs(), stepMs);
    QVERIFY(f.takeTimeFrame());
    QCOMPARE(w.Timedis->text(), test::displayText(f.sim.clock().clockLocal(f.hostMs)));
    // Nothing else moved: the steps share their codes with the offsets of other models.
    QCOMPARE(test::describe(f.sim.clock().settings()), test::describe(clocksim::factorySettings()));
    QCOMPARE(f.warnings.texts, QStringList());
}

// The class with Q_OBJECT is in this source file and not in a header, so the generated .moc has to
// be included after it; without it the test does not link.
QTEST_MAIN(EndToEndTest)
#include "test_e2e.moc"
