// SPDX-License-Identifier: MIT
#include "panel/pcclockwindow.h"
#include "panelfixture.h"
#include "recordingchronysender.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace hv;
using hv::test::PanelFixture;
using hv::test::timeFrame;

namespace {

// A frame reading `t` (the day, the month and the year within the century included).
QByteArray frameAt(const QDateTime &t)
{
    return timeFrame(t.time().second(), t.date().day(), t.date().month(), t.date().year() - 2000,
                     t.time().hour(), t.time().minute(), 8);
}

QString shown(const QDateTime &t)
{
    return t.toString(QStringLiteral("MM-dd-yyyy     HH:mm:ss"));
}

// How many lines of the panel's log hold `text`.
int logged(panel::Hv7Panel &w, const QString &text)
{
    int n = 0;
    for (const eventlog::Entry &e : w.eventLog().entries())
        n += e.text.contains(text) ? 1 : 0;
    return n;
}

} // namespace

// The PC clock readout, the PC Clock window and chrony mode, as the user meets them.
class PanelPcClockTest : public QObject
{
    Q_OBJECT
private slots:
    void init() { qputenv("TZ", "UTC0"); }
    void readoutChangesOnConfirmedFramesAndDims();
    void oneSignEverywhere_data();
    void oneSignEverywhere();
    void windowOpensByKeyboardWithOnePointPerConfirmedFrame();
    void windowNamesAZoneMismatch();
    void chronyModeFeedsAndNeverSteps();
    void aJumpIsAskedAboutOnceThenWaitedOn();
    void aJumpQuestionLetsEverythingRunOn_data();
    void aJumpQuestionLetsEverythingRunOn();
    void anUnansweredQuestionLeavesThePcAlone_data();
    void anUnansweredQuestionLeavesThePcAlone();
    void aSlowStepHoldsTheNextOneBack_data();
    void aSlowStepHoldsTheNextOneBack();
    void aLateFrameIsShownButNotSteppedOn();
    void modeAndLineDelayAreStoredInTheirOwnGroup();
    void frameSplitOverReadsIsPlacedByItsEarlierRead();
    void windowSaysWhatTheLineReaderGot();
};

void PanelPcClockTest::readoutChangesOnConfirmedFramesAndDims()
{
    PanelFixture f;
    f.pcAtFirst = QDateTime(QDate(2025, 3, 9), QTime(14, 7, 1, 4)); // 4 ms ahead
    auto &w = f.start();
    const QString before = w.PcClockReadout->text();
    f.link.inject(timeFrame(1, 9, 3, 25, 14, 7, 8));
    w.tick();
    QCOMPARE(w.PcClockReadout->text(), before); // nothing vouches for the first frame
    f.link.inject(timeFrame(2, 9, 3, 25, 14, 7, 8));
    w.tick();
    QCOMPARE(w.PcClockReadout->text(), QStringLiteral("PC clock +4.0 ms"));
    QVERIFY2(w.PcClockReadout->toolTip().contains(
                 QStringLiteral("The PC's clock is 4.0 ms ahead of the master clock")),
             qPrintable(w.PcClockReadout->toolTip()));
    // A damaged frame changes nothing.
    f.link.inject(timeFrame(3, 9, 3, 25, 14, 47, 8));
    w.tick();
    QCOMPARE(w.PcClockReadout->text(), QStringLiteral("PC clock +4.0 ms"));

    const QColor live = w.PcClockReadout->palette().color(QPalette::ButtonText);
    w.showStale(); // what the silence timer runs when the clock has gone quiet
    QVERIFY(w.PcClockReadout->palette().color(QPalette::ButtonText) != live);
    QVERIFY2(w.PcClockReadout->toolTip().contains(QStringLiteral("No time report from Com1")),
             qPrintable(w.PcClockReadout->toolTip()));
    f.link.inject(timeFrame(4, 9, 3, 25, 14, 7, 8));
    w.tick();
    QCOMPARE(w.PcClockReadout->palette().color(QPalette::ButtonText), live);
}

void PanelPcClockTest::oneSignEverywhere_data()
{
    QTest::addColumn<QTime>("pcAtFirst"); // the clock's first frame reads 14:07:01
    QTest::addColumn<QString>("readout");
    QTest::addColumn<QString>("last"); // in the statistics
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<QString>("step"); // what mends it: a step the other way
    QTest::newRow("PC ahead") << QTime(14, 7, 1, 4) << "PC clock +4.0 ms"
                              << "last +4.000 ms" << QByteArray(",4.000,") << "-0.004 s";
    QTest::newRow("PC behind") << QTime(14, 7, 0, 750) << "PC clock -250.0 ms"
                               << "last -250.000 ms" << QByteArray(",-250.000,") << "+0.250 s";
}

// The PC minus the clock, as chronyc says it, wherever a person reads the offset: the readout,
// the statistics, the plot's description and the CSV.
void PanelPcClockTest::oneSignEverywhere()
{
    QFETCH(QTime, pcAtFirst);
    QFETCH(QString, readout);
    QFETCH(QString, last);
    QFETCH(QByteArray, csv);
    QFETCH(QString, step);
    PanelFixture f;
    f.pcAtFirst = QDateTime(QDate(2025, 3, 9), pcAtFirst);
    f.store("UpdatePeriod", "1");
    auto &w = f.start();
    panel::PcClockWindow *window = w.openPcClockWindow();
    for (int sec = 1; sec <= 3; ++sec) {
        f.link.inject(timeFrame(sec, 9, 3, 25, 14, 7, 8));
        w.tick();
    }
    QCOMPARE(w.PcClockReadout->text(), readout);
    const QString stats = window->findChild<QLabel *>(QStringLiteral("minuteStats"))->text();
    QVERIFY2(stats.startsWith(QStringLiteral("Last minute, 2 points: ") + last), qPrintable(stats));
    const QString plot =
        window->findChild<QWidget *>(QStringLiteral("offsetPlot"))->accessibleDescription();
    const QString amount = last.mid(5);
    QVERIFY2(plot.contains(QStringLiteral("from %1 to %1").arg(amount)), qPrintable(plot));

    const QString csvFile = f.dir.filePath(QStringLiteral("offsets.csv"));
    window->setSaveFileChooser([&](QWidget *, const QString &) { return csvFile; });
    window->saveCsv();
    QFile file(csvFile);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().trimmed().split('\n');
    QCOMPARE(lines.size(), 3);
    QVERIFY(lines[0].contains(",pc_minus_clock_ms,"));
    QVERIFY2(lines[2].contains(csv), lines[2].constData());

    // The status line names the step as a step.
    w.UpdateEnable->setChecked(true);
    f.link.inject(timeFrame(4, 9, 3, 25, 14, 7, 8));
    w.tick();
    QCOMPARE(f.pcClock.steps.size(), 1u);
    QVERIFY2(w.StatusLine->text().endsWith(QStringLiteral("PC clock set, stepped ") + step),
             qPrintable(w.StatusLine->text()));
}

void PanelPcClockTest::windowOpensByKeyboardWithOnePointPerConfirmedFrame()
{
    PanelFixture f;
    auto &w = f.start();
    QVERIFY(!w.pcClockWindow()); // nothing of it before it is opened
    for (int sec = 1; sec <= 5; ++sec) {
        f.link.inject(timeFrame(sec, 9, 3, 25, 14, 7, 8));
        w.tick();
    }
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    w.PcClockReadout->setFocus();
    QTest::keyClick(w.PcClockReadout, Qt::Key_Space);
    panel::PcClockWindow *window = w.pcClockWindow();
    QVERIFY(window);
    QVERIFY(window->isVisible());
    QCOMPARE(w.pcTime().history().points().size(), 4u); // frames 2 to 5 were confirmed

    const QString csvFile = f.dir.filePath(QStringLiteral("offsets.csv"));
    window->setSaveFileChooser([&](QWidget *, const QString &) { return csvFile; });
    window->findChild<QPushButton *>(QStringLiteral("saveCsv"))->click();
    QFile csv(csvFile);
    QVERIFY(csv.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = csv.readAll().trimmed().split('\n');
    QCOMPARE(lines.size(), 5);
    QVERIFY2(lines[0].startsWith("pc_time_utc,clock_time_utc,pc_minus_clock_ms,"),
             lines[0].constData());

    // A frame more: one point more, while the window is open.
    f.link.inject(timeFrame(6, 9, 3, 25, 14, 7, 8));
    w.tick();
    QCOMPARE(w.pcTime().history().points().size(), 5u);
    QVERIFY2(window->findChild<QLabel *>(QStringLiteral("minuteStats"))
                 ->text()
                 .contains(QStringLiteral("5 points")),
             qPrintable(window->findChild<QLabel *>(QStringLiteral("minuteStats"))->text()));
}

void PanelPcClockTest::windowNamesAZoneMismatch()
{
    PanelFixture f;
    auto &w = f.start();
    QByteArray eastern(17, '\0');
    eastern[0] = 0x05;
    test::confirmedReport(f, eastern);
    // The clock keeps its zone, five hours behind the PC's UTC: confirmed frames, no offset.
    for (int sec = 3; sec <= 6; ++sec) {
        f.link.inject(timeFrame(sec, 9, 3, 25, 9, 7, 8));
        w.tick();
    }
    panel::PcClockWindow *window = w.openPcClockWindow();
    const auto stats = [window](const char *name) {
        return window->findChild<QLabel *>(QLatin1String(name))->text();
    };
    const QString zones = QStringLiteral("the clock and the PC keep different zones (the clock is "
                                         "set to UTC-05:00, the PC keeps UTC)");
    QCOMPARE(stats("minuteStats"), QStringLiteral("Last minute: ") + zones);
    QCOMPARE(stats("hourStats"), QStringLiteral("Last hour: ") + zones);

    // The zones agree again: the next confirmed frame is an offset once more.
    for (int sec = 7; sec <= 8; ++sec) {
        f.link.inject(timeFrame(sec, 9, 3, 25, 14, 7, 8));
        w.tick();
    }
    QVERIFY2(stats("minuteStats").startsWith(QStringLiteral("Last minute, 1 point: last +0.000")),
             qPrintable(stats("minuteStats")));
}

void PanelPcClockTest::chronyModeFeedsAndNeverSteps()
{
    PanelFixture f;
    test::RecordingChronySender chrony;
    f.store("Enabled", "1");
    f.store("UpdatePeriod", "1");
    auto &w = f.create();
    w.setChronySender(chrony);
    w.startUp();
    w.stopTicking();
    w.openPcClockWindow()->findChild<QRadioButton *>(QStringLiteral("chronyMode"))->click();
    QVERIFY(!w.UpdateEnable->isEnabled());
    QVERIFY2(w.UpdateEnable->toolTip().contains(QStringLiteral("chrony")),
             qPrintable(w.UpdateEnable->toolTip()));

    // The clock five hours off: in step mode that would ask; here nothing is fed either.
    for (int sec = 1; sec <= 3; ++sec) {
        f.link.inject(timeFrame(sec, 9, 3, 25, 9, 7, 8));
        w.tick();
    }
    QVERIFY(chrony.samples.empty());
    for (int sec = 4; sec <= 8; ++sec) {
        f.link.inject(timeFrame(sec, 9, 3, 25, 14, 7, 8));
        w.tick();
    }
    QCOMPARE(chrony.samples.size(), 4u); // every confirmed frame; the first after the jump is not
    QVERIFY(f.pcClock.steps.empty());
    QCOMPARE(f.warnings.questions, QStringList());
    QCOMPARE(f.warnings.texts, QStringList());
    // The same words as the headless feed's, once each.
    QVERIFY2(w.StatusLine->text().endsWith(
                 QStringLiteral("first sample: the PC minus the clock is +0.000000 s")),
             qPrintable(w.StatusLine->text()));
    QStringList said;
    for (const auto &entry : w.eventLog().entries())
        if (entry.text.startsWith(QLatin1String("chrony: ")))
            said << entry.text;
    QCOMPARE(said, QStringList{QStringLiteral("chrony: feeding")});

    // Back to stepping: the switch works again, and updates are made.
    w.pcClockWindow()->findChild<QRadioButton *>(QStringLiteral("stepMode"))->click();
    QVERIFY(w.UpdateEnable->isEnabled());
    for (int sec = 9; sec <= 10; ++sec) {
        f.link.inject(timeFrame(sec, 9, 3, 25, 14, 7, 8));
        w.tick();
    }
    QCOMPARE(chrony.samples.size(), 4u);
    QVERIFY(!f.pcClock.steps.empty());
}

// Bit 0x20 of the seconds sticks twice: the first jump brings the question, "Wait until it
// holds" lets it wait, and the next jump of the same size waits without one. Updates come due
// on frames 2, 5, 8, 11 and 14.
void PanelPcClockTest::aJumpIsAskedAboutOnceThenWaitedOn()
{
    PanelFixture f;
    f.store("Enabled", "1");
    f.store("UpdatePeriod", "3");
    auto &w = f.start();
    // Delivered at 14:07:<sec> on the PC's clock, reading `shown` seconds.
    const auto frame = [&](int shown) {
        f.link.inject(timeFrame(shown, 9, 3, 25, 14, 7, 8));
        w.tick();
    };
    for (int sec = 1; sec <= 4; ++sec)
        frame(sec);
    QCOMPARE(f.pcClock.steps.size(), 1u);

    // The first is no successor of 4; the update due on it waits for the next, which jumped.
    for (int sec = 5; sec <= 6; ++sec)
        frame(sec | 0x20);
    QCOMPARE(test::askedInLog(w).size(), 1);
    QVERIFY2(w.questionBar()->text().startsWith(
                 QStringLiteral("The clock's time jumped +32.000 s at 14:07:06")),
             qPrintable(w.questionBar()->text()));
    QCOMPARE(w.questionBar()->acceptButton()->text(), QStringLiteral("&Set the PC clock now"));
    QCOMPARE(w.questionBar()->declineButton()->text(), QStringLiteral("&Wait until it holds"));
    QVERIFY(test::answerBar(w, false));
    for (int sec = 7; sec <= 9; ++sec)
        frame(sec | 0x20);
    QCOMPARE(test::askedInLog(w).size(), 1);
    QCOMPARE(f.pcClock.steps.size(), 1u);
    QVERIFY2(w.StatusLine->toolTip().endsWith(QStringLiteral(
                 "PC clock: the clock jumped +32.000 s at 14:07:06; waiting until it holds (0 of "
                 "2400 s)")),
             qPrintable(w.StatusLine->toolTip()));

    for (int sec = 10; sec <= 12; ++sec)
        frame(sec); // the right time back
    QCOMPARE(f.pcClock.steps.size(), 2u);
    for (int sec = 13; sec <= 14; ++sec)
        frame(sec | 0x20);
    QCOMPARE(test::askedInLog(w).size(), 1);
    QVERIFY(!w.questionBar()->asking());
    QCOMPARE(f.pcClock.steps.size(), 2u);
    QVERIFY2(w.StatusLine->toolTip().endsWith(QStringLiteral(
                 "PC clock: the clock jumped +32.000 s at 14:07:14; waiting until it holds (0 of "
                 "2400 s)")),
             qPrintable(w.StatusLine->toolTip()));
    for (const auto step : f.pcClock.steps)
        QVERIFY(std::chrono::abs(step) < std::chrono::milliseconds(1));
}

void PanelPcClockTest::aJumpQuestionLetsEverythingRunOn_data()
{
    QTest::addColumn<QString>("answer"); // "set", "wait" or none
    QTest::addColumn<int>("after");      // seconds after the jump was first measured
    QTest::addColumn<int>("followsAt");  // ... when the PC is stepped onto the new time
    QTest::newRow("set the PC clock now, after 10 min") << "set" << 600 << 601;
    // What a panel answered 21 minutes late once did: the PC stayed as it was.
    QTest::newRow("wait until it holds, after 21 min") << "wait" << 1260 << 2400;
    QTest::newRow("never answered") << QString() << 0 << 2400;
}

// The clock's time jumps a second and stays there, its new time confirmed frame after frame.
// With the question open the display shows every frame and the jump's count runs on; the PC
// is stepped only by the answer, or once the new time has held for 40 min, as the bar says.
void PanelPcClockTest::aJumpQuestionLetsEverythingRunOn()
{
    QFETCH(QString, answer);
    QFETCH(int, after);
    QFETCH(int, followsAt);
    PanelFixture f;
    f.store("Enabled", "1");
    f.store("UpdatePeriod", "1");
    auto &w = f.start();
    panel::PcClockWindow *window = w.openPcClockWindow();
    auto *state = window->findChild<QLabel *>(QStringLiteral("modeState"));
    // Delivery n comes at 14:07:00 + n on the PC's clock (see pinTime()).
    const QDateTime start(QDate(2025, 3, 9), QTime(14, 7, 0));
    int delivery = 0;
    const auto frame = [&](int jump) {
        ++delivery;
        const QDateTime t = start.addSecs(delivery + jump);
        f.link.inject(frameAt(t));
        w.tick();
        QCOMPARE(w.Timedis->text(), shown(t));
    };
    for (int i = 0; i < 3; ++i)
        frame(0);
    QCOMPARE(f.pcClock.steps.size(), 2u); // the panel holds the clock's time from here on
    frame(1);                             // not confirmed: the one before it read two seconds less
    frame(1);                             // the jump, measured
    QVERIFY(w.questionBar()->asking());
    const int jumpedAt = delivery;
    const auto held = [&] { return delivery - jumpedAt; };

    bool answered = false;
    int steppedAt = -1; // how long the new time had held when the PC was stepped onto it
    while (held() < followsAt && steppedAt < 0) {
        if (!answered && !answer.isEmpty() && held() == after) {
            answered = true;
            QVERIFY(test::answerBar(w, answer == QLatin1String("set")));
            if (answer == QLatin1String("wait")) {
                // The count goes on from where it was, not from 0.
                const QString counted =
                    QStringLiteral("waiting until it holds (%1 of 2400 s)").arg(after);
                QVERIFY2(w.StatusLine->text().contains(counted), qPrintable(w.StatusLine->text()));
            }
        }
        if (held() == 600 && (!answered || answer != QLatin1String("set"))) {
            // Ten minutes on: the count in the PC Clock window has run all the while.
            QVERIFY2(state->text().contains(QStringLiteral("(600 of 2400 s)")),
                     qPrintable(state->text()));
            QCOMPARE(w.questionBar()->asking(), !answered);
        }
        frame(1);
        if (f.pcClock.steps.size() > 2)
            steppedAt = held();
    }
    // ClockTimeline widens the line it holds by the PC's drift allowance (500 ppm) for as long
    // as it has not seen it, frames on the new time or not: after 1000 s a jump of 1 s passes
    // for drift and is stepped on as if on the line, neither answered nor held for 40 min.
    const char *widened = "ClockTimeline takes a +1 s jump for drift after 1000 s";
    if (followsAt > 1000)
        QEXPECT_FAIL("", widened, Continue);
    QCOMPARE(steppedAt, followsAt);
    // Stepped onto the new time, by the second it jumped, once.
    QCOMPARE(f.pcClock.steps.size(), 3u);
    QVERIFY2(std::chrono::abs(f.pcClock.steps[2] - std::chrono::seconds(1)) <
                 std::chrono::milliseconds(1),
             qPrintable(QString::number(f.pcClock.steps[2].count())));
    QVERIFY(!w.questionBar()->asking());
    QCOMPARE(test::askedInLog(w).size(), 1);
    QCOMPARE(logged(w, QStringLiteral("Not answered: ")), answered ? 0 : 1);
    if (answer.isEmpty()) {
        QEXPECT_FAIL("", widened, Continue);
        QCOMPARE(logged(w, QStringLiteral("no longer stands: the clock's new time has held for "
                                          "2400 s")),
                 1);
    }
    // From then on the PC keeps to the new time.
    frame(1);
    QCOMPARE(f.pcClock.steps.size(), 4u);
    QVERIFY(std::chrono::abs(f.pcClock.steps[3]) < std::chrono::milliseconds(1));
    QCOMPARE(f.warnings.texts, QStringList());
}

void PanelPcClockTest::anUnansweredQuestionLeavesThePcAlone_data()
{
    QTest::addColumn<QString>("ending");
    QTest::addColumn<QString>("why"); // as the log's "Not answered" line gives it
    QTest::newRow("the clock's zone put right") << "zone"
                                                << "the difference it asked about is gone";
    QTest::newRow("Update PC Clock switched off") << "off"
                                                  << "\"Update PC Clock\" was switched off";
    QTest::newRow("chrony chosen") << "chrony"
                                   << "chrony keeps the PC's clock now";
    QTest::newRow("the window closed") << "close"
                                       << "the panel closed";
}

// A zone mismatch nobody answers: the PC is left as it is for hours, said again each hour as a
// warning, and the question goes only when it no longer applies.
void PanelPcClockTest::anUnansweredQuestionLeavesThePcAlone()
{
    QFETCH(QString, ending);
    QFETCH(QString, why);
    PanelFixture f;
    f.store("Enabled", "1");
    f.store("UpdatePeriod", "1");
    auto &w = f.start();
    const auto frames = [&](int from, int to, int hour) {
        for (int sec = from; sec <= to; ++sec) {
            f.link.inject(timeFrame(sec, 9, 3, 25, hour, 7, 8));
            w.tick();
        }
    };
    frames(1, 10, 9); // five hours behind the PC
    QVERIFY(w.questionBar()->asking());
    const QString question = w.questionBar()->text();
    QVERIFY2(
        question.endsWith(QStringLiteral("Until you answer, the PC's clock is left as it is.")),
        qPrintable(question));
    QCOMPARE(w.questionReminder()->interval(), 60 * 60 * 1000);
    QVERIFY(w.questionReminder()->isActive());
    for (int hour = 1; hour <= 2; ++hour) {
        w.remindPcQuestion(); // as the reminder does each hour
        const QString reminder =
            QStringLiteral("PC clock: the question asked at 14:07:02 has had no answer for %1 h. "
                           "Until you answer, the PC's clock is left as it is.")
                .arg(hour);
        QVERIFY2(w.StatusLine->text().endsWith(reminder), qPrintable(w.StatusLine->text()));
        QVERIFY(!w.WarningMark->isHidden());
        QVERIFY(w.questionReminder()->isActive());
    }
    frames(11, 20, 9);
    QVERIFY(f.pcClock.steps.empty());
    QCOMPARE(test::askedInLog(w).size(), 1);
    QCOMPARE(w.questionBar()->text(), question);
    QCOMPARE(f.warnings.texts, QStringList());

    if (ending == QLatin1String("zone"))
        frames(21, 22, 14); // the clock on the PC's zone again: confirmed from the second on
    else if (ending == QLatin1String("off"))
        w.UpdateEnable->setChecked(false);
    else if (ending == QLatin1String("chrony"))
        w.openPcClockWindow()->findChild<QRadioButton *>(QStringLiteral("chronyMode"))->click();
    else
        w.close();
    QVERIFY(!w.questionBar()->asking());
    QVERIFY(!w.questionReminder()->isActive());
    QCOMPARE(logged(w, QStringLiteral("Not answered: ")), 1);
    QCOMPARE(logged(w, QStringLiteral("; ") + why + QStringLiteral(")")), 1);
    // Only the difference going lets the panel step again: by what the frame says, nothing.
    QCOMPARE(f.pcClock.steps.size(), ending == QLatin1String("zone") ? 1u : 0u);
    if (!f.pcClock.steps.empty())
        QVERIFY(std::chrono::abs(f.pcClock.steps[0]) < std::chrono::milliseconds(1));
}

void PanelPcClockTest::aSlowStepHoldsTheNextOneBack_data()
{
    QTest::addColumn<QString>("failure"); // what each step ends with; empty: made
    QTest::newRow("made late") << QString();
    QTest::newRow("its time ran out")
        << "Setting the PC's clock failed: systemd-timedated did not answer within 120 s; the "
           "step counts as not made";
}

// The time service takes its time over each step: the display runs on, the next due update
// waits for the step to end (said once), and a step whose time ran out counts as not made and
// is boxed once, as any refusal is.
void PanelPcClockTest::aSlowStepHoldsTheNextOneBack()
{
    QFETCH(QString, failure);
    PanelFixture f;
    f.store("Enabled", "1");
    f.store("UpdatePeriod", "1");
    f.pcClock.answersLater = true;
    auto &w = f.start();
    const auto frame = [&](int sec) {
        f.link.inject(timeFrame(sec, 9, 3, 25, 14, 7, 8));
        w.tick();
        QCOMPARE(w.Timedis->text(),
                 QStringLiteral("03-09-2025     14:07:%1").arg(sec, 2, 10, QLatin1Char('0')));
    };
    frame(1);
    frame(2);
    QCOMPARE(f.pcClock.asked, 1);
    for (int sec = 3; sec <= 5; ++sec)
        frame(sec);
    QCOMPARE(f.pcClock.asked, 1);
    QCOMPARE(logged(w, QStringLiteral("PC clock update waits: the step of +0.000 s asked for at "
                                      "14:07:02 has had no answer yet")),
             1);

    // The answer comes while frame 6 waits for its tick: read before the step ended, it may
    // show the PC as it was before, and no update is made on it.
    f.pcClock.failure = failure;
    f.link.inject(timeFrame(6, 9, 3, 25, 14, 7, 8));
    QVERIFY(f.pcClock.answer());
    w.tick();
    QCOMPARE(f.pcClock.asked, 1);
    frame(7);
    QCOMPARE(f.pcClock.asked, 2);
    QVERIFY(f.pcClock.answer());
    QCOMPARE(f.pcClock.steps.size(), failure.isEmpty() ? 2u : 0u);
    QCOMPARE(f.warnings.texts, failure.isEmpty() ? QStringList() : QStringList{failure});
    QVERIFY2(w.StatusLine->text().endsWith(
                 failure.isEmpty() ? QStringLiteral("PC clock set, stepped +0.000 s") : failure),
             qPrintable(w.StatusLine->text()));
}

// A frame held up 60 ms on its way: shown, counted in the PC Clock window, not stepped on.
void PanelPcClockTest::aLateFrameIsShownButNotSteppedOn()
{
    using namespace std::chrono;
    PanelFixture f;
    f.store("Enabled", "1");
    f.store("UpdatePeriod", "1");
    auto &w = f.start();
    auto stamp = std::make_shared<steady_clock::time_point>();
    auto delivery = std::make_shared<int>(0);
    auto lateMs = std::make_shared<int>(0);
    const auto base =
        system_clock::time_point(milliseconds(f.pcAtFirst.toMSecsSinceEpoch())) - seconds(1);
    const auto pcNow = [=] {
        return base + duration_cast<system_clock::duration>(stamp->time_since_epoch());
    };
    f.link.stamps = [=] {
        *stamp = steady_clock::time_point(seconds(++*delivery) + milliseconds(*lateMs));
        return link::ReadStamp{{*stamp, pcNow()}};
    };
    w.setClockReadings({pcNow, [=] { return *stamp; }});
    panel::PcClockWindow *window = w.openPcClockWindow();

    for (int sec = 1; sec <= 14; ++sec) {
        *lateMs = sec == 12 ? 60 : 0;
        f.link.inject(timeFrame(sec, 9, 3, 25, 14, 7, 8));
        w.tick();
        QCOMPARE(w.Timedis->text(),
                 QStringLiteral("03-09-2025     14:07:%1").arg(sec, 2, 10, QLatin1Char('0')));
    }
    // Every frame but the first and the late one.
    QCOMPARE(f.pcClock.steps.size(), 12u);
    QCOMPARE(w.pcTime().history().points().size(), 12u);
    QCOMPARE(window->findChild<QLabel *>(QStringLiteral("lateFrames"))->text(),
             QStringLiteral("late frames: 1 in the last hour"));
}

void PanelPcClockTest::modeAndLineDelayAreStoredInTheirOwnGroup()
{
    {
        PanelFixture f;
        f.store("UpdatePeriod", "7");
        auto &w = f.start();
        panel::PcClockWindow *window = w.openPcClockWindow();
        window->findChild<QRadioButton *>(QStringLiteral("chronyMode"))->click();
        emit window->lineDelayChanged(1.25);
        emit window->socketPathChanged(QStringLiteral("/run/chrony.desk.sock"));
        emit window->socketPathChanged(QString()); // never stored over a path
        QSettings s(f.prefsFile(), QSettings::IniFormat);
        QCOMPARE(s.value(QStringLiteral("PcClock/Mode")).toString(), QStringLiteral("chrony"));
        QCOMPARE(s.value(QStringLiteral("PcClock/LineDelayMs")).toString(), QStringLiteral("1.25"));
        QCOMPARE(s.value(QStringLiteral("PcClock/Socket")).toString(),
                 QStringLiteral("/run/chrony.desk.sock"));
        // The start-up six are where they were.
        QCOMPARE(s.value(QStringLiteral("Startup/UpdatePeriod")).toString(), QStringLiteral("7"));
    }
    PanelFixture f;
    f.store("UpdatePeriod", "7");
    {
        QSettings s(f.prefsFile(), QSettings::IniFormat);
        s.setValue(QStringLiteral("PcClock/Mode"), QStringLiteral("chrony"));
        s.setValue(QStringLiteral("PcClock/LineDelayMs"), QStringLiteral("1.25"));
    }
    auto &w = f.start();
    QCOMPARE(w.pcTime().mode(), pctime::PcTimeMode::FeedChrony);
    QCOMPARE(w.pcTime().keeper().lineDelay().count(), 1250LL);
    QVERIFY(!w.UpdateEnable->isEnabled());
    QCOMPARE(f.warnings.texts, QStringList());
}

// The step path places a frame's end as the feed does: a read that brought its first bytes
// bounds the end even when the read with the last byte comes late.
void PanelPcClockTest::frameSplitOverReadsIsPlacedByItsEarlierRead()
{
    PanelFixture f;
    auto &w = f.start();
    // Each delivery is stamped a second after the one before (see pinTime()).
    f.link.inject(timeFrame(1, 9, 3, 25, 14, 7, 8));
    w.tick();
    f.link.inject(timeFrame(2, 9, 3, 25, 14, 7, 8));
    w.tick();
    QCOMPARE(w.PcClockReadout->text(), QStringLiteral("PC clock +0.0 ms"));

    // Five bytes at 3 s, the other nine a whole second late: the end is 9 byte times after
    // the first read, 9.4 ms at 9600 8N1, and the frame still confirms its predecessor.
    const QByteArray third = timeFrame(3, 9, 3, 25, 14, 7, 8);
    f.link.inject(third.left(5));
    f.link.inject(third.mid(5));
    w.tick();
    QCOMPARE(w.PcClockReadout->text(), QStringLiteral("PC clock +9.4 ms"));
}

void PanelPcClockTest::windowSaysWhatTheLineReaderGot()
{
    PanelFixture f;
    auto &w = f.start();
    f.link.setReaderPriority(QStringLiteral("normal for now; rtkit is asked for real-time"));
    auto *reader = w.openPcClockWindow()->findChild<QLabel *>(QStringLiteral("lineReader"));
    QVERIFY(reader);
    QCOMPARE(reader->text(), QStringLiteral("normal for now; rtkit is asked for real-time"));
    // rtkit answers while the window is open.
    f.link.setReaderPriority(QStringLiteral("real-time, SCHED_FIFO 10 (granted by rtkit)"));
    QCOMPARE(reader->text(), QStringLiteral("real-time, SCHED_FIFO 10 (granted by rtkit)"));
    f.link.close();
    QCOMPARE(reader->text(), QStringLiteral("no port open"));
}

QTEST_MAIN(PanelPcClockTest)
#include "test_panel_pcclock.moc"
