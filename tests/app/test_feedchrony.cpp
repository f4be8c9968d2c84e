// SPDX-License-Identifier: MIT
#include "capabilities.h"
#include "chronyd.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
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
        sim.start(QStringLiteral(CLOCKSIM), QStringList{QStringLiteral("--com"), QStringLiteral("1")} + args);
        return sim.waitForStarted() &&
               QTest::qWaitFor([&] { return QFile::exists(config() + "/HV7PANEL/ports/com1"); },
                               10000);
    }

    void storeLineDelay(const QString &ms)
    {
        QSettings prefs(config() + QStringLiteral("/HV7PANEL/HV7PANEL.conf"), QSettings::IniFormat);
        prefs.setValue(QStringLiteral("PcClock/LineDelayMs"), ms);
    }

    void startFeed(const QStringList &args)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config());
        env.insert(QStringLiteral("TZ"), EasternZone);
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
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
    f.startFeed({});
    QVERIFY(f.feed.waitForFinished(20000));
    QCOMPARE(f.feed.exitStatus(), QProcess::NormalExit);
    QCOMPARE(f.feed.exitCode(), 1);
    QVERIFY2(f.said().contains(QStringLiteral("Com1 (")), qPrintable(f.said()));
}

void TestFeedChrony::lostPortIsSaidOnceAndReopened()
{
    FeedAndClock f;
    // The line goes away after 3 s and comes back 3 s later on a new pseudo-terminal.
    QVERIFY(f.startSimulator({QStringLiteral("--vanish-after"), QStringLiteral("3"),
                              QStringLiteral("--vanish-for"), QStringLiteral("3")}));
    f.startFeed({QStringLiteral("--socket"), f.root.filePath(QStringLiteral("no-chrony.sock"))});
    QVERIFY(f.feed.waitForStarted());
    QVERIFY2(QTest::qWaitFor([&] { return f.said().contains(QStringLiteral("open again")); },
                             20000),
             qPrintable(f.said()));
    const QString said = f.said();
    QCOMPARE(count(said, QStringLiteral("trying again every")), 1);
    QCOMPARE(count(said, QStringLiteral("chrony is not running")), 1); // said once, not per sample
    QVERIFY2(!said.contains(QStringLiteral("not fed")), qPrintable(said));

    ::kill(static_cast<pid_t>(f.feed.processId()), SIGTERM);
    QVERIFY(f.feed.waitForFinished(10000));
    QCOMPARE(f.feed.exitStatus(), QProcess::NormalExit);
    QCOMPARE(f.feed.exitCode(), 0);
}

// The simulator keeps this machine's own clock, so chrony's estimate of the clock minus the PC
// must be near zero: within 2 ms, once the simulator's deliberate 1 ms lateness past each
// second is given as the line delay.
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
    QVERIFY(f.startSimulator());
    f.storeLineDelay(QStringLiteral("1"));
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
    qInfo("chrony selected the feed %.1f s after it started; estimate %+.3f ms from %d samples",
          double(since.elapsed()) / 1000, source->estimate() * 1e3, source->samples);
    QVERIFY2(std::abs(source->estimate()) < 0.002,
             qPrintable(QStringLiteral("estimate %1 s").arg(source->estimate())));
    QVERIFY2(f.said().contains(QStringLiteral("chrony: feeding")), qPrintable(f.said()));
    QVERIFY2(f.said().contains(QStringLiteral("first sample")), qPrintable(f.said()));

    ::kill(static_cast<pid_t>(f.feed.processId()), SIGTERM);
    QVERIFY(f.feed.waitForFinished(10000));
    QCOMPARE(f.feed.exitCode(), 0);
}

QTEST_GUILESS_MAIN(TestFeedChrony)
#include "test_feedchrony.moc"
