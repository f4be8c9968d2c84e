// SPDX-License-Identifier: MIT
#include "capabilities.h"
#include "chronyd.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <csignal>
#include <linux/capability.h>

using hv::test::Chronyd;

namespace {

// The simulator keeps US Eastern time (its factory zone, -5 with DST); the feed runs in the
// same zone, as a PC next to such a clock would.
const QString EasternZone = QStringLiteral("EST5EDT,M3.2.0,M11.1.0");

// The simulator on Com1 of a private config folder, and the headless feed reading it: no
// display, no right to set the clock.
struct FeedAndClock
{
    QTemporaryDir root;
    QProcess sim;
    QProcess feed;
    QString config() const { return root.path(); }

    bool startSimulator(const QStringList &args = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config());
        sim.setProcessEnvironment(env);
        sim.start(QStringLiteral(CLOCKSIM),
                  QStringList{QStringLiteral("--com"), QStringLiteral("1")} + args);
        return sim.waitForStarted() &&
               QTest::qWaitFor([&] { return QFile::exists(config() + "/HV7PANEL/ports/com1"); },
                               10000);
    }

    void startFeed(const QStringList &args)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config());
        env.insert(QStringLiteral("TZ"), EasternZone);
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        // Whatever it asks of rtkit goes nowhere: never to the machine's own.
        env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"),
                   QStringLiteral("unix:path=") + root.filePath(QStringLiteral("no-bus")));
        feed.setProcessEnvironment(env);
        feed.setChildProcessModifier([] { hv::test::dropForProgram({CAP_SYS_TIME}); });
        feed.start(QStringLiteral(HORAVANE3),
                   QStringList{QStringLiteral("--feed-chrony"), QStringLiteral("--port"),
                               QStringLiteral("1")} +
                       args);
    }

    QString said()
    {
        m_said += QString::fromLocal8Bit(feed.readAllStandardError());
        return m_said;
    }

    ~FeedAndClock()
    {
        for (QProcess *p : {&feed, &sim}) {
            if (p->state() != QProcess::NotRunning) {
                p->terminate();
                if (!p->waitForFinished(5000))
                    p->kill();
                p->waitForFinished();
            }
        }
    }

private:
    QString m_said;
};

int count(const QString &text, const QString &part)
{
    return static_cast<int>(text.count(part));
}

} // namespace

// horavane3 --feed-chrony: the clock's time fed to chrony without a window.
class TestFeedChrony : public QObject
{
    Q_OBJECT
private slots:
    void portThatCannotOpenEndsWithStatus1();
    void lostPortIsSaidOnceAndReopened();
    void chronySelectsTheClockFedBySimulator();
};

void TestFeedChrony::portThatCannotOpenEndsWithStatus1()
{
    FeedAndClock f;
    // Com1 leads to a device that is not there (an adapter unplugged).
    QVERIFY(QDir().mkpath(f.config() + QStringLiteral("/HV7PANEL/ports")));
    QVERIFY(QFile::link(f.root.filePath(QStringLiteral("no-such-adapter")),
                        f.config() + QStringLiteral("/HV7PANEL/ports/com1")));
    f.startFeed({});
    QVERIFY(f.feed.waitForFinished(20000));
    QCOMPARE(f.feed.exitStatus(), QProcess::NormalExit);
    QCOMPARE(f.feed.exitCode(), 1);
    QVERIFY2(f.said().contains(QStringLiteral("Com1 (")) &&
                 f.said().contains(QStringLiteral("No such file or directory")),
             qPrintable(f.said()));
}

void TestFeedChrony::lostPortIsSaidOnceAndReopened()
{
    FeedAndClock f;
    // The line goes away after 3 s and comes back 3 s later on a new pseudo-terminal.
    QVERIFY(f.startSimulator({QStringLiteral("--vanish-after"), QStringLiteral("3"),
                              QStringLiteral("--vanish-for"), QStringLiteral("3")}));
    f.startFeed({QStringLiteral("--socket"), f.root.filePath(QStringLiteral("no-chrony.sock"))});
    QVERIFY(f.feed.waitForStarted());
    QVERIFY2(
        QTest::qWaitFor([&] { return f.said().contains(QStringLiteral("open again")); }, 20000),
        qPrintable(f.said()));
    const QString said = f.said();
    // The first line says what the line's reader got: real-time where the program may set it.
    const QString first = said.section(QLatin1Char('\n'), 0, 0);
    if (hv::test::hasEffectiveCapability(f.feed.processId(), CAP_SYS_NICE))
        QVERIFY2(first.endsWith(QStringLiteral(
                     "line reader: real-time, SCHED_FIFO 10 (allowed to this program)")),
                 qPrintable(first));
    else
        QVERIFY2(first.contains(QStringLiteral("; line reader: ")), qPrintable(first));
    QCOMPARE(count(said, QStringLiteral("trying again every")), 1);
    QCOMPARE(count(said, QStringLiteral("chrony is not running")), 1); // said once, not per sample
    QVERIFY2(!said.contains(QStringLiteral("not fed")), qPrintable(said));

    ::kill(static_cast<pid_t>(f.feed.processId()), SIGTERM);
    QVERIFY(f.feed.waitForFinished(10000));
    QCOMPARE(f.feed.exitStatus(), QProcess::NormalExit);
    QCOMPARE(f.feed.exitCode(), 0);
}

// The simulator keeps this machine's own clock and logs how far past each second it wrote each
// frame: so the clock minus the PC, at the frame's last byte, is minus that lateness. chrony's
// estimate must come within 2 ms of it.
void TestFeedChrony::chronySelectsTheClockFedBySimulator()
{
    const hv::test::ChronyPrograms programs = hv::test::fetchChrony();
    if (!programs.ok())
        QSKIP(qPrintable(programs.unavailable));
    Chronyd chronyd(programs);
    QVERIFY2(chronyd.start(), qPrintable(chronyd.error()));
    QElapsedTimer since;
    since.start();

    FeedAndClock f;
    const QString simLog = f.root.filePath(QStringLiteral("clocksim.log"));
    QVERIFY(
        f.startSimulator({QStringLiteral("--log"), simLog, QStringLiteral("--log-time-frames")}));
    f.startFeed({QStringLiteral("--socket"), chronyd.refclockSocket()});
    QVERIFY(f.feed.waitForStarted());

    std::optional<Chronyd::Source> source;
    QString error;
    const bool selected = QTest::qWaitFor(
        [&] {
            source = chronyd.source(QStringLiteral("MCLK"), &error);
            return source && source->selected();
        },
        60000);
    QVERIFY2(selected && source,
             qPrintable(error + QLatin1Char('\n') + f.said() + QLatin1Char('\n') + chronyd.log()));
    const double selectedAfter = double(since.elapsed()) / 1000;
    // At selection chrony holds three or four filtered samples; its estimate settles with a few
    // more (one every 4 s).
    const bool settled = QTest::qWaitFor(
        [&] {
            source = chronyd.source(QStringLiteral("MCLK"), &error);
            return source && source->samples >= 8;
        },
        60000);
    QVERIFY2(settled && source, qPrintable(error + QLatin1Char('\n') + chronyd.log()));
    // What the simulator says of its writes over the same time.
    QFile log(simLog);
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QRegularExpression written(QStringLiteral("written ([0-9.]+) ms past"));
    double lateMs = 0;
    int frames = 0;
    for (const QByteArray &line : log.readAll().split('\n')) {
        const auto match = written.match(QString::fromUtf8(line));
        if (match.hasMatch()) {
            lateMs += match.captured(1).toDouble();
            ++frames;
        }
    }
    QVERIFY(frames > 0);
    const double expected = -lateMs / frames / 1000.0;
    qInfo("chrony selected the feed %.1f s after it started; estimate %+.3f ms from %d samples "
          "%.1f s after the start; the simulator wrote %.3f ms past the second on average",
          selectedAfter, source->estimate() * 1e3, source->samples, double(since.elapsed()) / 1000,
          lateMs / frames);
    QVERIFY2(
        std::abs(source->estimate() - expected) < 0.002,
        qPrintable(
            QStringLiteral("estimate %1 s, expected %2 s").arg(source->estimate()).arg(expected)));
    QVERIFY2(f.said().contains(QStringLiteral("chrony: feeding")), qPrintable(f.said()));
    QVERIFY2(f.said().contains(QStringLiteral("first sample")), qPrintable(f.said()));

    ::kill(static_cast<pid_t>(f.feed.processId()), SIGTERM);
    QVERIFY(f.feed.waitForFinished(10000));
    QCOMPARE(f.feed.exitCode(), 0);
}

QTEST_GUILESS_MAIN(TestFeedChrony)
#include "test_feedchrony.moc"
