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
    void aJumpIsHeldBackAndSaidOnce();
    void aQuestionLetsEverythingRunOn_data();
    void aQuestionLetsEverythingRunOn();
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
    // Nothing vouches for the first frame, and where within the second the frames come is
    // known from the fourth.
    for (int sec = 1; sec <= 3; ++sec) {
        f.link.inject(timeFrame(sec, 9, 3, 25, 14, 7, 8));
        w.tick();
        QCOMPARE(w.PcClockReadout->text(), before);
    }
    f.link.inject(timeFrame(4, 9, 3, 25, 14, 7, 8));
    w.tick();
    QCOMPARE(w.PcClockReadout->text(), QStringLiteral("PC clock +4.0 ms"));
    QVERIFY2(w.PcClockReadout->toolTip().contains(
                 QStringLiteral("The PC's clock is 4.0 ms ahead of the master clock")),
             qPrintable(w.PcClockReadout->toolTip()));
    // A damaged frame changes nothing.
    f.link.inject(timeFrame(5, 9, 3, 25, 14, 47, 8));
    w.tick();
    QCOMPARE(w.PcClockReadout->text(), QStringLiteral("PC clock +4.0 ms"));

    const QColor live = w.PcClockReadout->palette().color(QPalette::ButtonText);
    w.showStale(); // what the silence timer runs when the clock has gone quiet
    QVERIFY(w.PcClockReadout->palette().color(QPalette::ButtonText) != live);
    QVERIFY2(w.PcClockReadout->toolTip().contains(QStringLiteral("No time report from Com1")),
             qPrintable(w.PcClockReadout->toolTip()));
    f.link.inject(timeFrame(6, 9, 3, 25, 14, 7, 8));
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
    // Measured from the fourth frame on.
    for (int sec = 1; sec <= 5; ++sec) {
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
    f.link.inject(timeFrame(6, 9, 3, 25, 14, 7, 8));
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
    for (int sec = 1; sec <= 7; ++sec) {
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
    QCOMPARE(w.pcTime().history().points().size(), 4u); // frames 4 to 7 were measured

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
    f.link.inject(timeFrame(8, 9, 3, 25, 14, 7, 8));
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

// Bit 0x20 of the seconds sticks twice: each time the wrong time is held back and said once on
// the status line, never asked about (it never runs a minute, so it is never proven), and the
// right time is stepped on again when it comes back. Updates come due on frames 2, 5, 8, 11
// and 14; the first is made on frame 4, when it is known where in the second frames come.
void PanelPcClockTest::aJumpIsHeldBackAndSaidOnce()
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
    const QString held = QStringLiteral(
        "PC clock: the clock jumped +32.000 s at 14:07:06; held until its own frames prove it: a "
        "minute of them; 0 s of at most 22 s");
    for (int sec = 5; sec <= 9; ++sec)
        frame(sec | 0x20);
    QCOMPARE(test::askedInLog(w).size(), 0);
    QVERIFY(!w.questionBar()->asking());
    QCOMPARE(f.pcClock.steps.size(), 1u);
    QVERIFY2(w.StatusLine->toolTip().endsWith(held), qPrintable(w.StatusLine->toolTip()));
    QCOMPARE(w.StatusLine->toolTip().count(QStringLiteral("the clock jumped")), 1);

    for (int sec = 10; sec <= 12; ++sec)
        frame(sec); // the right time back
    QCOMPARE(f.pcClock.steps.size(), 2u);
    for (int sec = 13; sec <= 14; ++sec)
        frame(sec | 0x20);
    QCOMPARE(test::askedInLog(w).size(), 0);
    QVERIFY(!w.questionBar()->asking());
    QCOMPARE(f.pcClock.steps.size(), 2u);
    QVERIFY2(w.StatusLine->toolTip().endsWith(QStringLiteral(
                 "PC clock: the clock jumped +32.000 s at 14:07:14; held until its own frames "
                 "prove it: a minute of them; 0 s of at most 14 s")),
             qPrintable(w.StatusLine->toolTip()));
    for (const auto step : f.pcClock.steps)
        QVERIFY(std::chrono::abs(step) < std::chrono::milliseconds(1));
}

void PanelPcClockTest::aQuestionLetsEverythingRunOn_data()
{
    QTest::addColumn<QString>("answer"); // "set", "leave" or none
    QTest::addColumn<int>("after");      // seconds the question had been open when answered
    QTest::newRow("set the PC clock, after 10 min") << "set" << 600;
    // What a panel answered 21 minutes late once did: the PC stays as it was.
    QTest::newRow("leave it, after 21 min") << "leave" << 1260;
    QTest::newRow("never answered") << QString() << 0;
}

// The PC 2 h 17 min 23 s ahead of the clock, as a PC that booted on a stale time is: the clock's
// frames prove their time within a minute or so, and the panel asks. With the question open the
// display shows every frame and the log counts them minute by minute; the PC is stepped by the
// answer alone, and only when it is "set".
void PanelPcClockTest::aQuestionLetsEverythingRunOn()
{
    QFETCH(QString, answer);
    QFETCH(int, after);
    PanelFixture f;
    f.store("Enabled", "1");
    f.store("UpdatePeriod", "1");
    auto &w = f.start();
    // Delivery n comes at 14:07:00 + n on the PC's clock (see pinTime()).
    const QDateTime start(QDate(2025, 3, 9), QTime(14, 7, 0));
    const qint64 apart = 2 * 3600 + 17 * 60 + 23;
    int delivery = 0;
    const auto frame = [&] {
        ++delivery;
        const QDateTime t = start.addSecs(delivery - apart);
        f.link.inject(frameAt(t));
        w.tick();
        QCOMPARE(w.Timedis->text(), shown(t));
    };
    while (!w.questionBar()->asking() && delivery < 150)
        frame();
    QVERIFY2(w.questionBar()->asking(), "no question within 150 frames");
    QVERIFY(f.pcClock.steps.empty());
    const int askedAt = delivery;
    const int counted = logged(w, QStringLiteral("time frames in the minute to"));

    bool answered = false;
    while (delivery - askedAt < std::max(after, 600) + 1) {
        if (!answer.isEmpty() && !answered && delivery - askedAt == after) {
            answered = true;
            QVERIFY(test::answerBar(w, answer == QLatin1String("set")));
        }
        frame();
        if (!answered)
            QVERIFY(f.pcClock.steps.empty());
    }
    // The minutes' frames were counted all the while the question was open.
    QVERIFY(logged(w, QStringLiteral("time frames in the minute to")) >= counted + 9);
    if (answer == QLatin1String("set")) {
        // Made on the frame after the answer, by what it says: onto the clock's time.
        QCOMPARE(f.pcClock.steps.size(), 1u);
        QVERIFY2(std::chrono::abs(f.pcClock.steps[0] + std::chrono::seconds(apart)) <
                     std::chrono::milliseconds(1),
                 qPrintable(QString::number(f.pcClock.steps[0].count())));
        QVERIFY(!w.questionBar()->asking());
    } else {
        QVERIFY(f.pcClock.steps.empty());
        QCOMPARE(w.questionBar()->asking(), answer.isEmpty());
    }
    QCOMPARE(test::askedInLog(w).size(), 1);
    QCOMPARE(f.warnings.texts, QStringList());
}

void PanelPcClockTest::anUnansweredQuestionLeavesThePcAlone_data()
{
    QTest::addColumn<QString>("ending");
    QTest::addColumn<QString>("why"); // as the log's "Not answered" line gives it
    // Back on the PC's time, the clock's frames prove it as they would a stuck hours bit's
    // carry: the PC follows the proven time, and the question goes.
    QTest::newRow("the clock's zone put right")
        << "zone" << "the clock's time is proven by its own frames; the PC follows it";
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
    // Delivery n comes at 14:07:00 + n on the PC's clock; the clock reads `hoursOff` behind.
    int delivery = 0;
    const auto frames = [&](int count, int hoursOff) {
        for (int i = 0; i < count; ++i) {
            ++delivery;
            f.link.inject(frameAt(
                QDateTime(QDate(2025, 3, 9), QTime(14, 7)).addSecs(delivery - 3600 * hoursOff)));
            w.tick();
        }
    };
    // Five hours behind the PC: asked once the frames have proven their time.
    frames(62, 5);
    QVERIFY(w.questionBar()->asking());
    const QString askedAt = QTime(14, 7).addSecs(delivery - 2).toString(QStringLiteral("HH:mm:ss"));
    const QString question = w.questionBar()->text();
    QVERIFY2(
        question.endsWith(QStringLiteral("Until you answer, the PC's clock is left as it is.")),
        qPrintable(question));
    QCOMPARE(w.stepUpdates().reminder()->interval(), 60 * 60 * 1000);
    QVERIFY(w.stepUpdates().reminder()->isActive());
    for (int hour = 1; hour <= 2; ++hour) {
        w.stepUpdates().remind(); // as the reminder does each hour
        const QString reminder =
            QStringLiteral("PC clock: the question asked at %1 has had no answer for %2 h. "
                           "Until you answer, the PC's clock is left as it is.")
                .arg(askedAt)
                .arg(hour);
        QVERIFY2(w.StatusLine->text().endsWith(reminder), qPrintable(w.StatusLine->text()));
        QVERIFY(!w.WarningMark->isHidden());
        QVERIFY(w.stepUpdates().reminder()->isActive());
    }
    frames(10, 5);
    QVERIFY(f.pcClock.steps.empty());
    QCOMPARE(test::askedInLog(w).size(), 1);
    QCOMPARE(w.questionBar()->text(), question);
    QCOMPARE(f.warnings.texts, QStringList());

    if (ending == QLatin1String("zone"))
        frames(90, 0); // the clock on the PC's zone again, proven by its frames
    else if (ending == QLatin1String("off"))
        w.UpdateEnable->setChecked(false);
    else if (ending == QLatin1String("chrony"))
        w.openPcClockWindow()->findChild<QRadioButton *>(QStringLiteral("chronyMode"))->click();
    else
        w.close();
    QVERIFY(!w.questionBar()->asking());
    QVERIFY(!w.stepUpdates().reminder()->isActive());
    QCOMPARE(logged(w, QStringLiteral("Not answered: ")), 1);
    QCOMPARE(logged(w, QStringLiteral("; ") + why + QStringLiteral(")")), 1);
    // Only the difference going lets the panel step again: by what the frame says, nothing.
    QCOMPARE(f.pcClock.steps.empty(), ending != QLatin1String("zone"));
    for (const auto step : f.pcClock.steps)
        QVERIFY(std::chrono::abs(step) < std::chrono::milliseconds(1));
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
    // The first update is made on the fourth frame, once it is known where frames come.
    for (int sec = 1; sec <= 4; ++sec)
        frame(sec);
    QCOMPARE(f.pcClock.asked, 1);
    for (int sec = 5; sec <= 7; ++sec)
        frame(sec);
    QCOMPARE(f.pcClock.asked, 1);
    QCOMPARE(logged(w, QStringLiteral("PC clock update waits: the step of +0.000 s asked for at "
                                      "14:07:04 has had no answer yet")),
             1);

    // The answer comes while frame 8 waits for its tick: read before the step ended, it may
    // show the PC as it was before, and no update is made on it.
    f.pcClock.failure = failure;
    f.link.inject(timeFrame(8, 9, 3, 25, 14, 7, 8));
    QVERIFY(f.pcClock.answer());
    w.tick();
    QCOMPARE(f.pcClock.asked, 1);
    frame(9);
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
    // Every frame from the fourth but the late one.
    QCOMPARE(f.pcClock.steps.size(), 10u);
    QCOMPARE(w.pcTime().history().points().size(), 10u);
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
    for (int sec = 1; sec <= 4; ++sec) {
        f.link.inject(timeFrame(sec, 9, 3, 25, 14, 7, 8));
        w.tick();
    }
    QCOMPARE(w.PcClockReadout->text(), QStringLiteral("PC clock +0.0 ms"));

    // Five bytes at 5 s, the other nine a whole second late: the end is 9 byte times after
    // the first read, 9.4 ms at 9600 8N1, and the frame still confirms its predecessor.
    const QByteArray fifth = timeFrame(5, 9, 3, 25, 14, 7, 8);
    f.link.inject(fifth.left(5));
    f.link.inject(fifth.mid(5));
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
