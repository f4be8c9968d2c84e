// SPDX-License-Identifier: MIT
#include "common/buildinfo.h"
#include "eventlog/eventlog.h"
#include "panel/logwindow.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace hv;
using eventlog::EventLog;
using eventlog::View;
using panel::LogWindow;
using std::chrono::seconds;
using std::chrono::system_clock;

Q_DECLARE_METATYPE(hv::eventlog::View)

namespace {

const system_clock::time_point Start{seconds(1741525685)};

// The text after a line's stamps, source and kind: what the test wrote.
QStringList texts(const QStringList &lines)
{
    QStringList out;
    for (const QString &line : lines)
        out << line.section(QLatin1Char(' '), 5);
    return out;
}

// A window over a log fed by hand, with lines of each kind.
struct Fixture
{
    explicit Fixture(std::size_t bound = 100)
        : log(eventlog::Origin::Panel, bound)
    {
        log.setSystemNow([this] { return now; });
        log.setPort(QStringLiteral("Com3"));
    }
    void feedSession()
    {
        log.info(QStringLiteral("Com3 open"));
        log.wire(QStringLiteral("TX 01 FA 85  read device"));
        log.warning(QStringLiteral("Invalid File"));
        log.wire(QStringLiteral("RX FD 51 FC  settings dump"));
        log.info(QStringLiteral("Settings read from the clock (VR-730)"));
    }
    template<typename T> T *child(const char *name)
    {
        return window.findChild<T *>(QLatin1String(name));
    }

    system_clock::time_point now = Start;
    EventLog log;
    LogWindow window{log};
};

} // namespace

// The Log window over an event log: what it shows, copies and saves.
class TestLogWindow : public QObject
{
    Q_OBJECT
private slots:
    void viewChoosesTheLines_data();
    void viewChoosesTheLines();
    void showsOnlyWhatTheRingHolds();
    void followsNewLinesUnlessScrolledUp();
    void copiesSelectedLinesOrAll();
    void savesTheChosenLinesUnderAHeading_data();
    void savesTheChosenLinesUnderAHeading();
    void saveSaysWhatFailed();
    void longLinesScrollAlikeInEveryView();
};

void TestLogWindow::viewChoosesTheLines_data()
{
    QTest::addColumn<View>("view");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("all") << View::All
                         << QStringList{"Com3 open",
                                        "TX 01 FA 85  read device",
                                        "Invalid File",
                                        "RX FD 51 FC  settings dump",
                                        "Settings read from the clock (VR-730)",
                                        "Line lost",
                                        "TX 02 FA 85  resync SMPTE now"};
    QTest::newRow("warnings") << View::Warnings << QStringList{"Invalid File", "Line lost"};
    QTest::newRow("wire") << View::Wire
                          << QStringList{"TX 01 FA 85  read device", "RX FD 51 FC  settings dump",
                                         "TX 02 FA 85  resync SMPTE now"};
}

// Lines there before the window and lines that come after both follow the chosen view; a
// change of view by the user is told, as the cue for the wire's frame-by-frame lines.
void TestLogWindow::viewChoosesTheLines()
{
    QFETCH(View, view);
    QFETCH(QStringList, shown);

    Fixture f;
    f.feedSession();
    QSignalSpy changed(&f.window, &LogWindow::viewChanged);
    auto *choice = f.child<QComboBox>("logView");
    QVERIFY(choice);
    choice->setCurrentIndex(int(view));
    f.log.warning(QStringLiteral("Line lost"));
    f.log.wire(QStringLiteral("TX 02 FA 85  resync SMPTE now"));

    QCOMPARE(f.window.view(), view);
    QCOMPARE(texts(f.window.shownLines()), shown);
    QCOMPARE(changed.count(), view == View::All ? 0 : 1);
    if (view != View::All)
        QCOMPARE(changed.first().first().value<View>(), view);
    // Each line is the log's line, stamps and all.
    QCOMPARE(f.window.shownLines().first(), [&] {
        for (const auto &e : f.log.entries())
            if (eventlog::shows(view, e.kind))
                return e.line();
        return QString();
    }());
}

void TestLogWindow::showsOnlyWhatTheRingHolds()
{
    Fixture f(4);
    for (int i = 1; i <= 3; ++i)
        f.log.info(QStringLiteral("old %1").arg(i));
    f.window.setView(View::Warnings);
    f.log.warning(QStringLiteral("warning 4"));
    for (int i = 5; i <= 7; ++i)
        f.log.info(QStringLiteral("info %1").arg(i));
    QCOMPARE(texts(f.window.shownLines()), QStringList{"warning 4"});
    f.log.info(QStringLiteral("info 8")); // the warning leaves the ring
    QCOMPARE(f.window.shownLines(), QStringList{});
    f.window.setView(View::All);
    QCOMPARE(texts(f.window.shownLines()), (QStringList{"info 5", "info 6", "info 7", "info 8"}));
    f.log.info(QStringLiteral("info 9"));
    QCOMPARE(texts(f.window.shownLines()), (QStringList{"info 6", "info 7", "info 8", "info 9"}));
}

void TestLogWindow::followsNewLinesUnlessScrolledUp()
{
    Fixture f;
    for (int i = 0; i < 60; ++i)
        f.log.info(QStringLiteral("line %1").arg(i));
    f.window.resize(600, 200);
    f.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    auto *list = f.child<QListWidget>("logLines");
    QScrollBar *bar = list->verticalScrollBar();
    QVERIFY(bar->maximum() > 0);
    QCOMPARE(bar->value(), bar->maximum());

    f.log.info(QStringLiteral("new while following"));
    QCOMPARE(bar->value(), bar->maximum());

    bar->setValue(3); // the user reads back
    f.log.info(QStringLiteral("new while reading"));
    f.log.info(QStringLiteral("and another"));
    QCOMPARE(bar->value(), 3);
    QVERIFY(bar->maximum() > 3);

    bar->setValue(bar->maximum()); // back at the bottom: following again
    f.log.info(QStringLiteral("followed again"));
    QCOMPARE(bar->value(), bar->maximum());
    QCOMPARE(list->item(list->count() - 1)->text().section(QLatin1Char(' '), 5),
             QStringLiteral("followed again"));
}

void TestLogWindow::copiesSelectedLinesOrAll()
{
    Fixture f;
    f.feedSession();
    const QStringList all = f.window.shownLines();
    QApplication::clipboard()->clear();

    // Nothing selected: every line shown.
    f.child<QPushButton>("logCopy")->click();
    QCOMPARE(QApplication::clipboard()->text(), all.join(QLatin1Char('\n')));

    // Selected last line first: copied in the order shown.
    auto *list = f.child<QListWidget>("logLines");
    list->item(3)->setSelected(true);
    list->item(0)->setSelected(true);
    f.child<QPushButton>("logCopy")->click();
    QCOMPARE(QApplication::clipboard()->text(), all.at(0) + QLatin1Char('\n') + all.at(3));

    // Ctrl+C in the list copies the same whole lines, not just the current one.
    QApplication::clipboard()->clear();
    f.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    list->setFocus();
    QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), all.at(0) + QLatin1Char('\n') + all.at(3));
}

void TestLogWindow::savesTheChosenLinesUnderAHeading_data()
{
    QTest::addColumn<View>("view");
    QTest::addColumn<QString>("answer"); // to "which lines": "all", "view", "cancel"; "" unasked
    QTest::addColumn<int>("lines");      // saved below the heading; -1: nothing saved
    QTest::addColumn<QString>("which");  // what the heading says of them

    // All lines shown: nothing to ask.
    QTest::newRow("all lines shown") << View::All << "" << 5 << "all 5 lines";
    QTest::newRow("the wire view, all lines") << View::Wire << "all" << 5 << "all 5 lines";
    QTest::newRow("the wire view, its lines")
        << View::Wire << "view" << 2 << "the 2 lines of the view \"Wire\"";
    QTest::newRow("the warnings, asked and cancelled") << View::Warnings << "cancel" << -1 << "";
}

void TestLogWindow::savesTheChosenLinesUnderAHeading()
{
    QFETCH(View, view);
    QFETCH(QString, answer);
    QFETCH(int, lines);
    QFETCH(QString, which);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Fixture f;
    f.feedSession();
    f.window.setView(view);
    const QString path = dir.filePath(QStringLiteral("support.txt"));
    QStringList asked;
    f.window.setSaveLinesChooser([&](QWidget *, const QString &viewName, int all,
                                     int shown) -> std::optional<LogWindow::SaveLines> {
        asked << QStringLiteral("%1 %2 %3").arg(viewName).arg(all).arg(shown);
        if (answer == QLatin1String("all"))
            return LogWindow::SaveLines::All;
        if (answer == QLatin1String("view"))
            return LogWindow::SaveLines::ThisView;
        return std::nullopt;
    });
    f.window.setSaveFileChooser([&](QWidget *, const QString &) { return path; });
    f.child<QPushButton>("logSave")->click();

    QCOMPARE(asked.size(), answer.isEmpty() ? 0 : 1);
    if (lines < 0) {
        QVERIFY(!QFile::exists(path));
        return;
    }
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList saved = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    // The heading names the program, its version and the port, and which lines follow.
    QVERIFY2(saved.first().startsWith(QStringLiteral("Horavane 3 %1, panel, Com3: the event log, ")
                                          .arg(QLatin1String(build::Version)) +
                                      which + QStringLiteral(", saved ")),
             qPrintable(saved.first()));
    QCOMPARE(saved.value(1), QString());
    QStringList expected;
    for (const eventlog::Entry &e : f.log.entries()) {
        if (lines == int(f.log.entries().size()) || eventlog::shows(view, e.kind))
            expected << e.line();
    }
    QCOMPARE(saved.mid(2, saved.size() - 3), expected);
    QCOMPARE(expected.size(), lines);
    QCOMPARE(f.child<QLabel>("logSaveResult")->text(),
             QStringLiteral("Saved %1 lines to %2").arg(lines).arg(path));
}

void TestLogWindow::saveSaysWhatFailed()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Fixture f;
    f.feedSession();
    QString offered;
    QString answer;
    f.window.setSaveFileChooser([&](QWidget *, const QString &suggested) {
        offered = suggested;
        return answer;
    });
    auto *save = f.child<QPushButton>("logSave");
    auto *result = f.child<QLabel>("logSaveResult");

    // Cancelled: nothing written, nothing said.
    save->click();
    QVERIFY2(offered.endsWith(QLatin1String(".txt")), qPrintable(offered));
    QCOMPARE(result->text(), QString());

    // A folder that is not there: said, not thrown.
    answer = dir.filePath(QStringLiteral("missing/support.txt"));
    save->click();
    QVERIFY2(result->text().startsWith(QStringLiteral("Could not save %1: ").arg(answer)),
             qPrintable(result->text()));
    QVERIFY(!QFile::exists(answer));
}

// A line longer than the window scrolls across to its end, whichever view shows it; the list
// wraps none of them.
void TestLogWindow::longLinesScrollAlikeInEveryView()
{
    Fixture f;
    f.feedSession();
    const QString longWire = QStringLiteral("RX ") + QStringLiteral("FF ").repeated(120);
    const QString longWarning = QStringLiteral("warning ").repeated(60);
    f.log.wire(longWire);
    f.log.warning(longWarning);
    f.log.info(QStringLiteral("short"));
    f.window.resize(500, 300);
    f.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    auto *list = f.child<QListWidget>("logLines");
    QVERIFY(!list->wordWrap());
    for (const View view : {View::All, View::Wire, View::Warnings}) {
        f.window.setView(view);
        QCoreApplication::processEvents();
        int longest = 0;
        for (const QString &line : f.window.shownLines())
            longest = std::max(longest, list->fontMetrics().horizontalAdvance(line));
        QScrollBar *across = list->horizontalScrollBar();
        QVERIFY2(across->maximum() + list->viewport()->width() >= longest,
                 qPrintable(QStringLiteral("view %1: %2 + %3 for %4")
                                .arg(int(view))
                                .arg(across->maximum())
                                .arg(list->viewport()->width())
                                .arg(longest)));
    }
}

QTEST_MAIN(TestLogWindow)
#include "test_logwindow.moc"
