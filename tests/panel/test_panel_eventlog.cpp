// SPDX-License-Identifier: MIT
#include "common/buildinfo.h"
#include "eventlog/filelogsink.h"
#include "eventlog/wiretext.h"
#include "panel/logwindow.h"
#include "panelfixture.h"
#include "recordinglogsink.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <algorithm>

using namespace hv;
using eventlog::Kind;
using hv::test::hex;
using hv::test::PanelFixture;
using std::chrono::seconds;

namespace {

QString kindTag(Kind kind)
{
    switch (kind) {
    case Kind::Info:
        return QStringLiteral("info ");
    case Kind::Warning:
        return QStringLiteral("WARN ");
    case Kind::Wire:
        return QStringLiteral("wire ");
    }
    return QString();
}

// The log's lines from `from` on, each its kind and text.
QStringList logged(panel::Hv7Panel &w, std::size_t from = 0)
{
    QStringList out;
    const auto &entries = w.eventLog().entries();
    for (std::size_t i = from; i < entries.size(); ++i)
        out << kindTag(entries[i].kind) + entries[i].text;
    return out;
}

} // namespace

// The window's event log: what it logs, the status line's warnings that stay, the mark that
// leads to the Log window, and the log file.
class PanelEventLogTest : public QObject
{
    Q_OBJECT
private slots:
    void scriptedSessionIsLogged();
    void timeFramesCountedUnlessTheWireIsShown();
    void warningStaysOverRoutineLines_data();
    void warningStaysOverRoutineLines();
    void markLeadsToTheLogUntilItIsSeen_data();
    void markLeadsToTheLogUntilItIsSeen();
    void unwritableLogFileIsSaidOnceAndThePanelRunsOn();
};

// A short session through the test kit: start-up asks for the settings, the clock's report
// and its confirmation, time frames (one damaged), two commands, a question, a box and a loss.
// Each is a line, in order; what goes to the file is the same lines.
void PanelEventLogTest::scriptedSessionIsLogged()
{
    PanelFixture f;
    test::RecordingLogSink sink;
    f.create().eventLog().setSink(&sink);
    panel::Hv7Panel &w = *f.window;
    w.startUp();
    w.stopTicking();
    const QByteArray dump =
        test::bytes({0x45, 0x08 | 0x20, 0x3A, 5, 30, 7, 50, 30, 62, 0, 1, 59, 59, 60, 63, 0x28, 0});
    test::confirmedReport(f, dump);
    for (const QByteArray &frame :
         {test::timeFrame(5, 9, 3, 25, 14, 7, 9), test::timeFrame(6, 9, 3, 25, 25, 7, 9),
          test::timeFrame(7, 9, 3, 25, 14, 7, 9), test::timeFrame(8, 9, 3, 25, 14, 7, 9)}) {
        f.link.inject(frame);
        w.tick();
    }
    w.ResyncNow->click();
    w.GnssFlashSend->click();
    w.DefaultSet->click(); // asked, and declined
    w.SendDST->click();    // no file picked: a box
    f.link.loseLine(QStringLiteral("the device hung up"));
    w.shutDown();

    link::DumpPayload payload{};
    std::copy(dump.begin(), dump.end(), payload.begin());
    const QString report = QStringLiteral("wire ") + eventlog::dumpFrameText(payload);
    QCOMPARE(logged(w),
             (QStringList{
                 QStringLiteral("info Horavane 3 %1 started").arg(QLatin1String(build::Version)),
                 "info Com1 (/dev/fake1) open",
                 "wire TX 01 FA 85  read device",
                 report,
                 "wire TX 01 FA 85  read device",
                 "info Settings report received from Com1; asking the clock again to confirm it",
                 report,
                 "info Settings read from the clock (VR-730): all 20 confirmed",
                 "wire TX 02 FA 85  resync SMPTE now",
                 "info SMPTE resync sent",
                 "wire TX 40 40 53 6D 01 3F 0D 0A 1B FA 85  GNSS Sm: save the receiver's "
                 "settings to flash",
                 "info Save to flash sent to the GNSS receiver",
                 "info Asked: Restore the clock's factory settings? Every setting of the clock "
                 "is lost. (Restore or Cancel)",
                 "info Answered: Cancel",
                 "info Factory settings not restored; nothing was sent",
                 "WARN No DST date file is selected.\nPick a .txt file in the DST Date File "
                 "list, then press SEND DST FILE again.",
                 "WARN 4 time frames since 14:07, 1 damaged",
                 "WARN Com1 (/dev/fake1): the device hung up; trying again every 2 s",
                 "info Panel closed",
             }));
    // Each line from the port's opening on names the port.
    const auto &entries = w.eventLog().entries();
    QCOMPARE(entries.front().port, QString());
    for (auto e = entries.begin() + 1; e != entries.end(); ++e)
        QCOMPARE(e->port, QStringLiteral("Com1"));
    QStringList lines;
    for (const auto &e : w.eventLog().entries())
        lines << e.line();
    QCOMPARE(sink.lines, lines);
}

// Frames once a second are a line a minute; with the Log window's wire view on, each is a
// line of its own, in hex and in words.
void PanelEventLogTest::timeFramesCountedUnlessTheWireIsShown()
{
    PanelFixture f;
    panel::Hv7Panel &w = f.start();
    const auto frames = [&](int first, int count, int minute) {
        for (int s = first; s < first + count; ++s) {
            f.link.inject(test::timeFrame(s, 9, 3, 25, 14, minute, 9));
            w.tick();
        }
    };
    const std::size_t before = w.eventLog().entries().size();
    frames(1, 3, 7); // 14:07:01 to 14:07:03 on the PC too
    QCOMPARE(logged(w, before), QStringList());
    f.pass(seconds(56));
    frames(0, 1, 8); // 14:08:00: the minute before is told
    QCOMPARE(logged(w, before), QStringList{"info 3 time frames in the minute to 14:08"});

    w.openLogWindow()->setView(eventlog::View::Wire);
    frames(1, 2, 8);
    QCOMPARE(logged(w, before + 1),
             (QStringList{"wire RX FF 00 00 00 00 00 01 09 03 19 0E 08 09 FE  time 14:08:01 "
                          "03-09-2025, 9 satellites",
                          "wire RX FF 00 00 00 00 00 02 09 03 19 0E 08 09 FE  time 14:08:02 "
                          "03-09-2025, 9 satellites"}));
    w.logWindow()->setView(eventlog::View::All);
    frames(3, 1, 8);
    f.pass(seconds(60));
    w.saySilence(); // the frames before a silence are told before it
    QCOMPARE(logged(w, before + 3), (QStringList{"info 4 time frames in the minute to 14:09",
                                                 "info Com1: no frames since 14:08:03 (60 s)"}));
}

void PanelEventLogTest::warningStaysOverRoutineLines_data()
{
    // Events at seconds after start-up (14:07:00 on the PC): "box@0" a warning box about the DST
    // file, "lose@0" the port lost (its box), "pick@10" the port picked again, "say@10" a
    // routine line ("routine 10"), "held@61" what the hold timer and the tick run. `lines`
    // are the status line's texts as the events changed it, the boxes' as "box" and "lost".
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("routine replaces routine")
        << "say@0 say@1" << QStringList{"14:07:00 routine 0", "14:07:01 routine 1"};
    QTest::newRow("held under a fresh warning, shown once its minute is over")
        << "box@0 say@10 held@59 held@61" << QStringList{"14:07:00 box", "14:07:10 routine 10"};
    QTest::newRow("the last routine line held is the one shown")
        << "box@0 say@10 say@20 held@61" << QStringList{"14:07:00 box", "14:07:20 routine 20"};
    QTest::newRow("a second warning starts its minute anew")
        << "box@0 box@30 say@40 held@61 held@91"
        << QStringList{"14:07:00 box", "14:07:30 box", "14:07:40 routine 40"};
    QTest::newRow("a warning drops what was held")
        << "box@0 say@10 box@20 held@81" << QStringList{"14:07:00 box", "14:07:20 box"};
    QTest::newRow("a minute on, a routine line shows at once")
        << "box@0 say@60" << QStringList{"14:07:00 box", "14:08:00 routine 60"};
    // A success on the warning's subject replaces it at once; on another it waits.
    const QString open = QStringLiteral(
        "Com1 (/dev/fake1) open; settings requested, waiting for the clock's report");
    QTest::newRow("the port picked again replaces its loss")
        << "lose@0 say@5 pick@10 held@61" << QStringList{"14:07:00 lost", "14:07:10 " + open};
    QTest::newRow("the port picked again waits under a DST warning")
        << "box@0 pick@10 held@61" << QStringList{"14:07:00 box", "14:07:10 " + open};
}

void PanelEventLogTest::warningStaysOverRoutineLines()
{
    QFETCH(QString, script);
    QFETCH(QStringList, lines);

    PanelFixture f;
    panel::Hv7Panel &w = f.start();
    const std::size_t before = w.eventLog().entries().size();
    QString last = w.StatusLine->text();
    QStringList seen;
    int said = 0;
    int now = 0;
    for (const QString &event : script.split(QLatin1Char(' '))) {
        const QString what = event.section(QLatin1Char('@'), 0, 0);
        const int at = event.section(QLatin1Char('@'), 1).toInt();
        f.pass(seconds(at - now));
        now = at;
        if (what == QLatin1String("box")) {
            w.SendDST->click(); // no file picked
            // The hold timer runs when no tick does (no frames): it is set for the minute.
            QVERIFY(w.statusHoldTimer()->isActive());
        } else if (what == QLatin1String("say")) {
            const QString text = QStringLiteral("routine %1").arg(at);
            w.say(text);
            ++said;
            // Held or shown, the line is in the log and, held, in the status line's tool tip.
            QCOMPARE(w.eventLog().entries().back().text, text);
            QVERIFY2(w.StatusLine->toolTip().contains(text), qPrintable(w.StatusLine->toolTip()));
        } else if (what == QLatin1String("held")) {
            w.sayHeld();
        } else if (what == QLatin1String("lose")) {
            f.link.loseLine(QStringLiteral("the device hung up"));
        } else if (what == QLatin1String("pick")) {
            emit w.CommSel->activated(0);
        } else {
            QFAIL(qPrintable(QStringLiteral("unknown event ") + event));
        }
        if (w.StatusLine->text() != last) {
            last = w.StatusLine->text();
            seen << (last.contains(QLatin1String("No DST date file")) ? last.left(9) + "box"
                     : last.contains(QLatin1String("hung up"))        ? last.left(9) + "lost"
                                                                      : last);
        }
    }
    QCOMPARE(seen, lines);
    // Whatever replaced a warning, it waits in the log: the mark stays.
    QCOMPARE(!w.WarningMark->isHidden(), lines.first().endsWith(QLatin1String("box")) ||
                                             lines.first().endsWith(QLatin1String("lost")));
    int routine = 0;
    for (const QString &line : logged(w, before))
        routine += line.startsWith(QLatin1String("info routine ")) ? 1 : 0;
    QCOMPARE(routine, said);
}

void PanelEventLogTest::markLeadsToTheLogUntilItIsSeen_data()
{
    QTest::addColumn<QString>("way");
    QTest::newRow("the mark") << "mark";
    QTest::newRow("Ctrl+L") << "key";
    QTest::newRow("the Log button") << "button";
}

// A warning shows the mark beside the status line until the log has been looked at; the Log
// window is made when it first opens, and a warning that comes while it is in front is seen.
void PanelEventLogTest::markLeadsToTheLogUntilItIsSeen()
{
    QFETCH(QString, way);
    PanelFixture f;
    panel::Hv7Panel &w = f.start();
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QVERIFY(!w.logWindow());
    QVERIFY(w.findChildren<panel::LogWindow *>().isEmpty());
    QVERIFY(w.WarningMark->isHidden());
    const int fullLine = w.StatusLine->width();

    const auto open = [&] {
        if (way == QLatin1String("mark"))
            w.WarningMark->click();
        else if (way == QLatin1String("key"))
            QTest::keyClick(w.CommSel, Qt::Key_L, Qt::ControlModifier);
        else
            w.LogButton->click();
    };

    w.SendDST->click(); // a box
    QVERIFY(!w.WarningMark->isHidden());
    QCOMPARE(w.StatusLine->width(), fullLine - panel::Hv7Panel::MarkWidth);
    QVERIFY(!w.logWindow()); // a warning does not make the window

    open();
    panel::LogWindow *log = w.logWindow();
    QVERIFY(log);
    QVERIFY(log->isVisible());
    QVERIFY(w.WarningMark->isHidden());
    QCOMPARE(w.StatusLine->width(), fullLine);
    QTRY_VERIFY(log->isActiveWindow());
    w.SendDST->click(); // seen as it comes
    QVERIFY(w.WarningMark->isHidden());

    // Closed, the next warning marks again, and the same window opens.
    log->close();
    w.activateWindow();
    QTRY_VERIFY(w.isActiveWindow());
    w.SendDST->click();
    QVERIFY(!w.WarningMark->isHidden());
    open();
    QCOMPARE(w.logWindow(), log);
    QVERIFY(log->isVisible());
    QVERIFY(w.WarningMark->isHidden());
    QCOMPARE(w.findChildren<panel::LogWindow *>().size(), 1);
}

// A log file that cannot be written costs the panel nothing: it says so once, on the status
// line and in the log, without a box, and goes on with its log in memory.
void PanelEventLogTest::unwritableLogFileIsSaidOnceAndThePanelRunsOn()
{
    test::BlockedLogFolder blocked;
    QVERIFY(blocked.made);
    eventlog::FileLogSink file(blocked.file());

    PanelFixture f;
    f.create().eventLog().setSink(&file);
    panel::Hv7Panel &w = *f.window;
    w.startUp();
    w.stopTicking();
    QCOMPARE(f.warnings.texts, QStringList());
    QCOMPARE(f.link.opened, QList<int>{1});
    QCOMPARE(hex(f.link.allWritten()), QStringLiteral("01 FA 85"));
    QVERIFY2(w.StatusLine->text().startsWith(
                 QStringLiteral("14:07:00 The log file cannot be written (%1")
                     .arg(QDir::toNativeSeparators(blocked.folder()))),
             qPrintable(w.StatusLine->text()));
    QVERIFY(!w.WarningMark->isHidden());

    w.say(QStringLiteral("one more"));
    w.say(QStringLiteral("and another"));
    int said = 0;
    for (const QString &line : logged(w))
        said += line.contains(QLatin1String("cannot be written")) ? 1 : 0;
    QCOMPARE(said, 1);
    QCOMPARE(w.eventLog().entries().back().text, QStringLiteral("and another"));
}

QTEST_MAIN(PanelEventLogTest)
#include "test_panel_eventlog.moc"
