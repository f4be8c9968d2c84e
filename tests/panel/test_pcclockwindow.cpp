// SPDX-License-Identifier: MIT
#include "panel/offsetplot.h"
#include "panel/pcclockwindow.h"

#include <QAccessible>
#include <QApplication>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

using namespace hv;
using panel::OffsetPlot;
using panel::PcClockWindow;
using pctime::OffsetHistory;
using pctime::OffsetPoint;
using pctime::OffsetUse;
using std::chrono::seconds;
using std::chrono::steady_clock;
using std::chrono::system_clock;

namespace {

const steady_clock::time_point Start{seconds(100000)};
const system_clock::time_point PcStart{seconds(1741529225)};

OffsetPoint point(int at, double pcMinusClockMs, OffsetUse use = OffsetUse::Measured)
{
    return {Start + seconds(at), PcStart + seconds(at), PcStart + seconds(at), pcMinusClockMs, use};
}

QString accessibleName(QWidget *w)
{
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(w);
    return face ? face->text(QAccessible::Name) : QString();
}

// The window over a history, its "now" held where the test puts it.
struct Fixture
{
    OffsetHistory history;
    steady_clock::time_point now = Start;
    PcClockWindow window{history};

    Fixture()
    {
        window.setSteadyNow([this] { return now; });
    }
    void add(const OffsetPoint &p)
    {
        history.add(p);
        now = p.arrived;
        window.historyChanged();
    }
    template<typename T> T *child(const char *name)
    {
        return window.findChild<T *>(QLatin1String(name));
    }
    bool showActive()
    {
        window.show();
        window.activateWindow();
        return QTest::qWaitForWindowActive(&window);
    }
};

} // namespace

// The PC Clock window: plot, statistics, CSV, and what the user changes.
class TestPcClockWindow : public QObject
{
    Q_OBJECT
private slots:
    void onePointPerConfirmedFrame();
    void timeAxisFitsTheDataUntilAnHourIsFull_data();
    void timeAxisFitsTheDataUntilAnHourIsFull();
    void statisticsFollowTheHistory();
    void csvThroughTheChooser();
    void modeChangedByKeyboard();
    void pathAndLineDelayChanges();
    void everyControlReachableAndNamed();
};

// Every confirmed frame of the hour is a dot where the plot says it is, steps a triangle; a
// point more than an hour old is not drawn.
void TestPcClockWindow::onePointPerConfirmedFrame()
{
    Fixture f;
    f.window.resize(800, 600);
    QVERIFY(f.showActive());
    auto *plot = f.child<OffsetPlot>("offsetPlot");
    QVERIFY(plot);

    f.add(point(0, 1.0)); // an hour and ten seconds old once the last comes
    f.add(point(600, 0.5));
    f.add(point(1200, -0.5, OffsetUse::Stepped));
    f.add(point(1800, 2.0, OffsetUse::Fed));
    f.add(point(2400, 0.0));
    f.add(point(3000, 1.5, OffsetUse::Stepped));
    f.add(point(3590, -1.0));
    f.now = Start + seconds(3610);
    f.window.historyChanged();

    const std::vector<OffsetPlot::Mark> marks = plot->marks();
    QCOMPARE(marks.size(), std::size_t(6));
    QCOMPARE(
        int(std::count_if(marks.begin(), marks.end(), [](const auto &m) { return m.stepped; })), 2);
    // Later points further right; larger offsets higher.
    for (std::size_t i = 1; i < marks.size(); ++i)
        QVERIFY(marks[i].at.x() > marks[i - 1].at.x());
    QVERIFY(marks[2].at.y() < marks[0].at.y()); // +2.0 above +0.5
    QVERIFY(marks[5].at.y() > marks[3].at.y()); // -1.0 below 0.0

    const QImage image = plot->grab().toImage();
    for (const auto &m : marks) {
        const QPoint pixel(int(std::floor(m.at.x())), int(std::floor(m.at.y())));
        QVERIFY2(plot->rect().contains(pixel),
                 qPrintable(QStringLiteral("%1,%2 outside").arg(pixel.x()).arg(pixel.y())));
        const QColor want = m.stepped ? OffsetPlot::stepColour() : OffsetPlot::pointColour();
        QCOMPARE(image.pixelColor(pixel).name(), want.name());
    }
    QCOMPARE(plot->accessibleDescription(), plot->summary());
    QVERIFY2(
        plot->summary().startsWith(QLatin1String("6 points over the last hour, from -1.000 ms "
                                                 "to +2.000 ms; the PC clock was stepped 2 times")),
        qPrintable(plot->summary()));
}

void TestPcClockWindow::timeAxisFitsTheDataUntilAnHourIsFull_data()
{
    QTest::addColumn<int>("oldest"); // seconds before now; -1: no point
    QTest::addColumn<int>("span");
    QTest::addColumn<int>("tick");
    QTest::newRow("no point: the hour") << -1 << 3600 << 600;
    QTest::newRow("10 s of frames") << 10 << 60 << 10;
    QTest::newRow("a minute") << 60 << 60 << 10;
    QTest::newRow("90 s") << 90 << 120 << 20;
    QTest::newRow("200 s") << 200 << 300 << 60;
    QTest::newRow("11 minutes") << 660 << 900 << 180;
    QTest::newRow("25 minutes") << 1500 << 1800 << 300;
    QTest::newRow("50 minutes") << 3000 << 3600 << 600;
    // Older points have left the hour.
    QTest::newRow("more than an hour") << 5000 << 3600 << 600;
}

// The time axis spans the points it has, so the first minutes fill the plot, not a sliver at
// its right edge; once an hour is full it stays an hour.
void TestPcClockWindow::timeAxisFitsTheDataUntilAnHourIsFull()
{
    QFETCH(int, oldest);
    QFETCH(int, span);
    QFETCH(int, tick);
    Fixture f;
    f.window.resize(800, 600);
    QVERIFY(f.showActive());
    auto *plot = f.child<OffsetPlot>("offsetPlot");
    const int last = 7200;
    if (oldest >= 0) {
        for (int at = last - oldest; at <= last; at += std::max(1, oldest / 20))
            f.add(point(at, 0.5));
    }
    f.now = Start + seconds(last);
    f.window.historyChanged();
    QCOMPARE(int(plot->axis().span.count()), span);
    QCOMPARE(int(plot->axis().tick.count()), tick);
    const std::vector<OffsetPlot::Mark> marks = plot->marks();
    // From a minute of points on (the shortest axis), the oldest stands at least four tenths of
    // the way from now to the axis' start.
    if (oldest < 60 || oldest > 3600)
        return;
    QVERIFY2(marks.front().at.x() < plot->width() * 0.65,
             qPrintable(QStringLiteral("%1 of %2").arg(marks.front().at.x()).arg(plot->width())));
    QVERIFY(marks.front().at.x() > 0);
}

// The two statistics lines take each point as it comes; a hidden window catches up when shown.
void TestPcClockWindow::statisticsFollowTheHistory()
{
    Fixture f;
    auto *minute = f.child<QLabel>("minuteStats");
    auto *hour = f.child<QLabel>("hourStats");
    QVERIFY(minute && hour);

    f.add(point(0, 1.0));
    f.add(point(100, 2.0));
    QVERIFY(minute->text().isEmpty()); // hidden: nothing counted yet
    QVERIFY(f.showActive());
    QVERIFY2(minute->text().startsWith(QLatin1String("Last minute, 1 point: last +2.000 ms")),
             qPrintable(minute->text()));
    QVERIFY2(hour->text().startsWith(QLatin1String("Last hour, 2 points: last +2.000 ms, "
                                                   "mean +1.500 ms")),
             qPrintable(hour->text()));

    f.add(point(130, 4.0));
    QVERIFY2(minute->text().startsWith(QLatin1String("Last minute, 2 points: last +4.000 ms, "
                                                     "mean +3.000 ms")),
             qPrintable(minute->text()));
    QVERIFY2(hour->text().startsWith(QLatin1String("Last hour, 3 points")),
             qPrintable(hour->text()));
}

void TestPcClockWindow::csvThroughTheChooser()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Fixture f;
    f.add(point(0, 3.2, OffsetUse::Fed));
    f.add(point(1, -0.4, OffsetUse::Stepped));
    f.add(point(2, 0.1));
    QString answer;
    QString suggested;
    f.window.setSaveFileChooser([&](QWidget *, const QString &name) {
        suggested = name;
        return answer;
    });
    auto *save = f.child<QPushButton>("saveCsv");
    auto *result = f.child<QLabel>("saveResult");
    QVERIFY(save && result);

    // Cancelled: nothing written, nothing said.
    save->click();
    QVERIFY(suggested.endsWith(QLatin1String(".csv")));
    QVERIFY(result->text().isEmpty());

    answer = dir.filePath(QStringLiteral("offsets.csv"));
    save->click();
    QFile file(answer);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    QCOMPARE(lines.size(), 5); // header, three rows, and nothing after the last line end
    QCOMPARE(lines[0], QByteArray("pc_time_utc,clock_time_utc,pc_minus_clock_ms,action\r"));
    QVERIFY(lines[1].endsWith(",3.200,fed\r"));
    QVERIFY(lines[2].endsWith(",-0.400,stepped\r"));
    QVERIFY(lines[3].endsWith(",0.100,measured\r"));
    QVERIFY(lines[4].isEmpty());
    QCOMPARE(result->text(), QStringLiteral("Saved 3 points to %1").arg(answer));

    answer = dir.filePath(QStringLiteral("no such folder/offsets.csv"));
    save->click();
    QVERIFY2(result->text().startsWith(QStringLiteral("Could not save %1: ").arg(answer)),
             qPrintable(result->text()));
}

// Arrow keys move between the two modes, as in any group of radio buttons; what the program
// sets is not reported back as the user's choice.
void TestPcClockWindow::modeChangedByKeyboard()
{
    Fixture f;
    QVERIFY(f.showActive());
    QSignalSpy changed(&f.window, &PcClockWindow::modeChanged);
    auto *step = f.child<QRadioButton>("stepMode");
    auto *chrony = f.child<QRadioButton>("chronyMode");
    QVERIFY(step && chrony);
    QCOMPARE(f.window.mode(), PcClockWindow::Mode::StepPcClock);

    step->setFocus(Qt::TabFocusReason);
    QTest::keyClick(step, Qt::Key_Right);
    QVERIFY(chrony->isChecked());
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed[0][0].value<PcClockWindow::Mode>(), PcClockWindow::Mode::FeedChrony);
    QCOMPARE(f.window.mode(), PcClockWindow::Mode::FeedChrony);

    f.window.setMode(PcClockWindow::Mode::StepPcClock);
    QVERIFY(step->isChecked());
    QCOMPARE(changed.size(), 1);

    f.window.setStateText(QStringLiteral("chrony has stopped; the socket is stale"));
    QCOMPARE(f.child<QLabel>("modeState")->text(),
             QStringLiteral("chrony has stopped; the socket is stale"));
}

void TestPcClockWindow::pathAndLineDelayChanges()
{
    Fixture f;
    QVERIFY(f.showActive());
    QSignalSpy pathChanged(&f.window, &PcClockWindow::socketPathChanged);
    QSignalSpy delayChanged(&f.window, &PcClockWindow::lineDelayChanged);
    auto *path = f.child<QLineEdit>("socketPath");
    auto *delay = f.child<QDoubleSpinBox>("lineDelay");
    QVERIFY(path && delay);
    QCOMPARE(path->text(), QStringLiteral("/run/chrony.horavane3.sock"));
    QCOMPARE(delay->value(), 0.0);

    path->setFocus(Qt::TabFocusReason);
    path->selectAll();
    QTest::keyClicks(path, QStringLiteral("/run/chrony.other.sock"));
    QTest::keyClick(path, Qt::Key_Return);
    delay->setFocus(Qt::TabFocusReason); // leaving the field finishes the edit once more
    QCOMPARE(pathChanged.size(), 1);
    QCOMPARE(pathChanged[0][0].toString(), QStringLiteral("/run/chrony.other.sock"));
    QCOMPARE(f.window.socketPath(), QStringLiteral("/run/chrony.other.sock"));

    // An empty path names no socket: the one in use comes back.
    path->setFocus(Qt::TabFocusReason);
    path->clear();
    QTest::keyClick(path, Qt::Key_Return);
    QCOMPARE(path->text(), QStringLiteral("/run/chrony.other.sock"));
    QCOMPARE(pathChanged.size(), 1);

    // One change for a value typed, not one per keystroke.
    delay->setFocus(Qt::TabFocusReason);
    delay->selectAll();
    QTest::keyClicks(delay, QStringLiteral("1.25"));
    QTest::keyClick(delay, Qt::Key_Return);
    QCOMPARE(delayChanged.size(), 1);
    QCOMPARE(delayChanged[0][0].toDouble(), 1.25);

    f.window.setLineDelayMs(-0.5);
    f.window.setSocketPath(QStringLiteral("/run/chrony.third.sock"));
    QCOMPARE(delay->value(), -0.5);
    QCOMPARE(path->text(), QStringLiteral("/run/chrony.third.sock"));
    QCOMPARE(delayChanged.size(), 1);
    QCOMPARE(pathChanged.size(), 1);
}

// Tab reaches every control (the hint once there is one), and each has a name to be read by.
void TestPcClockWindow::everyControlReachableAndNamed()
{
    Fixture f;
    f.add(point(0, 0.3));
    f.window.setAdapterHint(QStringLiteral("The USB serial adapter ttyUSB0 ..."));
    QVERIFY(f.showActive());
    QVERIFY(f.child<QPlainTextEdit>("adapterHint")->isVisible());

    // The save's result is there to be read once there is one.
    const QStringList expected = {"offsetPlot", "minuteStats", "hourStats",  "lateFrames",
                                  "stepMode",   "modeState",   "lineReader", "socketPath",
                                  "lineDelay",  "adapterHint", "saveCsv"};
    f.child<QWidget>("offsetPlot")->setFocus(Qt::TabFocusReason);
    QStringList reached;
    for (int i = 0; i < 2 * expected.size(); ++i) {
        QWidget *focus = QApplication::focusWidget();
        QVERIFY(focus);
        if (!reached.contains(focus->objectName()))
            reached << focus->objectName();
        QVERIFY2(!accessibleName(focus).trimmed().isEmpty(), qPrintable(focus->objectName()));
        QTest::keyClick(focus, Qt::Key_Tab);
    }
    QCOMPARE(reached, expected);

    // Without a hint its box is hidden and out of the way.
    f.window.setAdapterHint(QString());
    QVERIFY(!f.child<QPlainTextEdit>("adapterHint")->isVisible());
}

QTEST_MAIN(TestPcClockWindow)
#include "test_pcclockwindow.moc"
