// SPDX-License-Identifier: MIT
#include "capabilities.h"
#include "chronyd.h"
#include "samplereceiver.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstddef>
#include <linux/capability.h>
#include <vector>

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

std::optional<double> sampleOffset(const QByteArray &datagram)
{
    using hv::test::ChronyMirror;
    if (datagram.size() != qsizetype(sizeof(ChronyMirror)))
        return std::nullopt;
    return hv::test::fieldAt<double>(datagram, offsetof(ChronyMirror, offset));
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
    void stuckBitIsNeitherFedNorFollowed();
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
    std::vector<double> lateMs;
    for (const QByteArray &line : log.readAll().split('\n')) {
        const auto match = written.match(QString::fromUtf8(line));
        if (match.hasMatch())
            lateMs.push_back(match.captured(1).toDouble());
    }
    QVERIFY(!lateMs.empty());
    // The median: a write held up by a loaded machine arrives late, and late frames are not fed.
    std::sort(lateMs.begin(), lateMs.end());
    const double medianMs = lateMs[lateMs.size() / 2];
    const double expected = -medianMs / 1000.0;
    qInfo("chrony selected the feed %.1f s after it started; estimate %+.3f ms from %d samples "
          "%.1f s after the start; the simulator wrote %.3f ms past the second (median), up to "
          "%.3f ms",
          selectedAfter, source->estimate() * 1e3, source->samples, double(since.elapsed()) / 1000,
          medianMs, lateMs.back());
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

// Bit 0x10 of the seconds stuck: seconds 0-15 read 16-31 and 32-43 read 48-59, each stretch
// confirming itself frame by frame, then the right time comes back. Started on a wrong
// stretch, the feed keeps to the PC's time until the clock's right time is fed; from then on it
// keeps to that: it says each once and feeds nothing 16 s off.
void TestFeedChrony::stuckBitIsNeitherFedNorFollowed()
{
    hv::test::SampleReceiver chrony;
    QVERIFY2(chrony.error().isEmpty(), qPrintable(chrony.error()));
    FeedAndClock f;
    QVERIFY(f.startSimulator({QStringLiteral("--stuck-bit"), QStringLiteral("6:0x10")}));
    const auto second = [] { return QTime::currentTime().second(); };
    QVERIFY(QTest::qWaitFor([&] { return second() >= 2 && second() <= 8; }, 65000));
    f.startFeed({QStringLiteral("--socket"), chrony.path()});
    QVERIFY(f.feed.waitForStarted());

    const QRegularExpression offPc(QStringLiteral(
        "not fed to chrony: the clock reads \\+1[56]\\.\\d{3} s from the PC's "
        "clock since \\d\\d:\\d\\d:\\d\\d; waiting until it holds \\(0 of 2400 s\\)"));
    const QRegularExpression jumped(
        QStringLiteral("not fed to chrony: the clock jumped \\+1[56]\\.\\d{3} s at "
                       "\\d\\d:\\d\\d:\\d\\d; waiting until it holds \\(0 of 2400 s\\)"));
    QList<double> before;
    QList<double> after;
    QElapsedTimer running;
    running.start();
    while (running.elapsed() < 75000 && after.size() < 3) {
        QCoreApplication::processEvents(); // the feed's words come in through the event loop
        const QByteArray datagram = chrony.receive(200);
        if (datagram.isEmpty())
            continue;
        const auto offset = sampleOffset(datagram);
        QVERIFY2(offset, qPrintable(QStringLiteral("a datagram of %1 bytes").arg(datagram.size())));
        (f.said().contains(jumped) ? after : before) << *offset;
    }
    const QString said = f.said();
    QVERIFY2(!before.isEmpty() && after.size() == 3, qPrintable(said));
    for (const double offset : before + after)
        QVERIFY2(std::abs(offset) < 0.5,
                 qPrintable(QStringLiteral("fed %1 s\n%2").arg(offset).arg(said)));
    QCOMPARE(static_cast<int>(said.count(offPc)), 1);
    QCOMPARE(static_cast<int>(said.count(jumped)), 1);

    ::kill(static_cast<pid_t>(f.feed.processId()), SIGTERM);
    QVERIFY(f.feed.waitForFinished(10000));
    QCOMPARE(f.feed.exitCode(), 0);
}

QTEST_GUILESS_MAIN(TestFeedChrony)
#include "test_feedchrony.moc"
