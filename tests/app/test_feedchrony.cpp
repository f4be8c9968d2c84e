// SPDX-License-Identifier: MIT
#include "capabilities.h"
#include "chronyd.h"
#include "samplereceiver.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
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
#include <sys/resource.h>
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
    QProcess second; // a second feed
    QString config() const { return root.path(); }
    QString state() const { return root.filePath(QStringLiteral("state")); }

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

    void startFeed(const QStringList &args) { startFeed(feed, args); }
    // Another feed beside the first; `args` name its port.
    void startFeed(QProcess &process, const QStringList &args)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config());
        env.insert(QStringLiteral("XDG_STATE_HOME"), state());
        env.insert(QStringLiteral("TZ"), EasternZone);
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        // Whatever it asks of rtkit goes nowhere: never to the machine's own.
        env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"),
                   QStringLiteral("unix:path=") + root.filePath(QStringLiteral("no-bus")));
        process.setProcessEnvironment(env);
        process.setChildProcessModifier([] { hv::test::dropForProgram({CAP_SYS_TIME}); });
        const QStringList port = args.contains(QStringLiteral("--port"))
                                     ? QStringList()
                                     : QStringList{QStringLiteral("--port"), QStringLiteral("1")};
        process.start(QStringLiteral(HORAVANE3),
                      QStringList{QStringLiteral("--feed-chrony")} + port + args);
    }

    // The default profile's log file, whole.
    QString logged() const
    {
        QFile file(state() + QStringLiteral("/horavane3/events.log"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    QString said()
    {
        m_said += QString::fromLocal8Bit(feed.readAllStandardError());
        return m_said;
    }

    // The ports entry of Com1, which the simulator makes and takes away again.
    QString com1() const { return config() + QStringLiteral("/HV7PANEL/ports/com1"); }

    // Waits for the feed to say `words`.
    bool hears(const QString &words, int timeoutMs = 20000)
    {
        return QTest::qWaitFor([&] { return said().contains(words); }, timeoutMs);
    }

    ~FeedAndClock()
    {
        for (QProcess *p : {&second, &feed, &sim}) {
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

// A metrics file as a monitoring system reads it: each series by its name, and for the state
// families its state ("horavane3_port_state/open"), with its value. `error` tells of a series
// that comes without its family's HELP and TYPE lines or without the port, or of a name, label
// or value a query could not use.
struct Metrics
{
    QMap<QString, double> series;
    QString error;

    explicit Metrics(const QString &path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            error = path + QStringLiteral(": ") + file.errorString();
            return;
        }
        static const QRegularExpression help(QStringLiteral("^# HELP (horavane3_[a-z_]+) \\S"));
        static const QRegularExpression type(
            QStringLiteral("^# TYPE (horavane3_[a-z_]+) (counter|gauge)$"));
        static const QRegularExpression sample(QStringLiteral(
            "^(horavane3_[a-z_]+)\\{port=\"Com1\"(?:,state=\"([a-z_]+)\")?\\} (\\S+)$"));
        QString helped;
        QString typed;
        for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
            if (line.isEmpty())
                continue;
            if (const auto h = help.match(line); h.hasMatch()) {
                helped = h.captured(1);
                continue;
            }
            if (const auto t = type.match(line); t.hasMatch()) {
                typed = t.captured(1);
                if (typed != helped || typed.endsWith(QLatin1String("_total")) !=
                                           (t.captured(2) == QLatin1String("counter")))
                    error += QStringLiteral("bad TYPE: ") + line + QLatin1Char('\n');
                continue;
            }
            const auto m = sample.match(line);
            bool number = false;
            const double value = m.hasMatch() ? m.captured(3).toDouble(&number) : 0.0;
            if (!m.hasMatch() || m.captured(1) != typed || !number) {
                error += QStringLiteral("bad line: ") + line + QLatin1Char('\n');
                continue;
            }
            const QString state = m.captured(2);
            series.insert(state.isEmpty() ? typed : typed + QLatin1Char('/') + state, value);
        }
    }

    double operator()(const QString &name) const { return series.value(name, qQNaN()); }
    // The state a state family has at 1 (states joined by "+" if more than one had).
    QString state(const QString &name) const
    {
        QStringList on;
        for (auto i = series.begin(); i != series.end(); ++i) {
            if (i.key().startsWith(name + QLatin1Char('/')) && i.value() == 1.0)
                on << i.key().section(QLatin1Char('/'), 1);
        }
        return on.join(QLatin1Char('+'));
    }
};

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
    void silenceReturnAndAVanishedEntry();
    void metricsAfterAShortRun();
    void secondFeedToTheSameSocketIsRefused();
    void metricsWriteThatFailsLeavesTheLastWholeFile();
    void verboseAddsTheWireAndTheLogFileKeepsTheLines();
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
    // The line goes away after 6 s, once a sample has been tried (from the fourth frame, when
    // it is known where in the second the frames come), and comes back 3 s later on a new
    // pseudo-terminal.
    QVERIFY(f.startSimulator({QStringLiteral("--vanish-after"), QStringLiteral("6"),
                              QStringLiteral("--vanish-for"), QStringLiteral("3")}));
    f.startFeed({QStringLiteral("--socket"), f.root.filePath(QStringLiteral("no-chrony.sock"))});
    QVERIFY(f.feed.waitForStarted());
    QVERIFY2(QTest::qWaitFor(
                 [&] { return f.said().contains(QStringLiteral("Com1 back: reopened")); }, 20000),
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
    // Without --verbose, the lines the feed has always written, and no frames.
    for (const QString &line : said.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        QVERIFY2(line.startsWith(QLatin1String("horavane3: ")), qPrintable(line));
    QVERIFY2(!said.contains(QStringLiteral("RX FF")), qPrintable(said));
    // The log file has them too, the loss as a warning.
    QVERIFY2(f.logged().contains(QRegularExpression(
                 QStringLiteral(" feed Com1 WARN Com1 \\(\\S+\\): .*; trying again every 2 s\n"))),
             qPrintable(f.logged()));

    ::kill(static_cast<pid_t>(f.feed.processId()), SIGTERM);
    QVERIFY(f.feed.waitForFinished(10000));
    QCOMPARE(f.feed.exitStatus(), QProcess::NormalExit);
    QCOMPARE(f.feed.exitCode(), 0);
}

// One run through what a server room sees: the clock muted for a while, then gone with its
// ports entry, then back. Each is said once; the port never becomes the machine's own
// /dev/ttyS0 while its entry is away.
void TestFeedChrony::silenceReturnAndAVanishedEntry()
{
    FeedAndClock f;
    QVERIFY(f.startSimulator());
    const QString metrics = f.root.filePath(QStringLiteral("feed.prom"));
    f.startFeed({QStringLiteral("--socket"), f.root.filePath(QStringLiteral("no-chrony.sock")),
                 QStringLiteral("--metrics"), metrics});
    QVERIFY(f.feed.waitForStarted());
    // Two frames have come once a sample was tried.
    QVERIFY2(f.hears(QStringLiteral("chrony is not running")), qPrintable(f.said()));
    QCOMPARE(Metrics(metrics).state(QStringLiteral("horavane3_port_state")),
             QStringLiteral("open"));

    // Muted (SIGUSR1 toggles it): said once, after 10 s, naming the last frame's time.
    QCOMPARE(::kill(static_cast<pid_t>(f.sim.processId()), SIGUSR1), 0);
    QVERIFY2(f.hears(QStringLiteral("no frames since"), 30000), qPrintable(f.said()));
    const QRegularExpression silence(
        QStringLiteral("Com1: no frames since \\d\\d:\\d\\d:\\d\\d \\((\\d+) s\\)\\n"));
    const auto quiet = silence.match(f.said());
    QVERIFY2(quiet.hasMatch(), qPrintable(f.said()));
    QVERIFY2(quiet.captured(1).toInt() >= 10 && quiet.captured(1).toInt() <= 12,
             qPrintable(quiet.captured(0)));
    QVERIFY(QTest::qWaitFor(
        [&] {
            return Metrics(metrics).state(QStringLiteral("horavane3_port_state")) ==
                   QLatin1String("silent");
        },
        5000));
    QTest::qWait(2000); // no second word of it while the silence goes on
    QCOMPARE(count(f.said(), QStringLiteral("no frames since")), 1);

    QCOMPARE(::kill(static_cast<pid_t>(f.sim.processId()), SIGUSR1), 0);
    QVERIFY2(f.hears(QStringLiteral("Com1: frames again after ")), qPrintable(f.said()));
    const QRegularExpression back(QStringLiteral("Com1: frames again after (\\d+) s\\n"));
    const auto again = back.match(f.said());
    QVERIFY2(again.hasMatch() && again.captured(1).toInt() >= 12, qPrintable(f.said()));

    // The simulator ends and takes its ports entry with it.
    f.sim.terminate();
    QVERIFY(f.sim.waitForFinished(10000));
    QVERIFY(!QFileInfo::exists(f.com1()) && !QFileInfo(f.com1()).isSymLink());
    QVERIFY2(f.hears(QStringLiteral("Com1: waiting for ") + f.com1()), qPrintable(f.said()));
    QVERIFY(QTest::qWaitFor(
        [&] {
            return Metrics(metrics).state(QStringLiteral("horavane3_port_state")) ==
                   QLatin1String("lost");
        },
        5000));
    QTest::qWait(2500); // a reopening or two more
    QCOMPARE(count(f.said(), QStringLiteral("waiting for")), 1);

    // Back behind the same entry.
    QVERIFY(f.startSimulator());
    QVERIFY2(f.hears(QStringLiteral("Com1 back: reopened")), qPrintable(f.said()));
    QVERIFY2(!f.said().contains(QStringLiteral("/dev/ttyS")), qPrintable(f.said()));
    QCOMPARE(count(f.said(), QStringLiteral("no frames since")), 1);
    QCOMPARE(count(f.said(), QStringLiteral("frames again")), 1);

    ::kill(static_cast<pid_t>(f.feed.processId()), SIGTERM);
    QVERIFY(f.feed.waitForFinished(10000));
    QCOMPARE(f.feed.exitStatus(), QProcess::NormalExit);
    QCOMPARE(f.feed.exitCode(), 0);
    QCOMPARE(Metrics(metrics).state(QStringLiteral("horavane3_port_state")),
             QStringLiteral("stopped"));
}

// A few seconds of feeding into a socket the test reads, then the clock muted and the feed
// stopped: the file it leaves says what went on, in names a query can use.
void TestFeedChrony::metricsAfterAShortRun()
{
    hv::test::SampleReceiver chrony;
    QVERIFY2(chrony.error().isEmpty(), qPrintable(chrony.error()));
    FeedAndClock f;
    const QString simLog = f.root.filePath(QStringLiteral("clocksim.log"));
    QVERIFY(
        f.startSimulator({QStringLiteral("--log"), simLog, QStringLiteral("--log-time-frames")}));
    const QString metrics = f.root.filePath(QStringLiteral("feed.prom"));
    // A line delay of half a second: the PC looks that much behind the clock.
    f.startFeed({QStringLiteral("--socket"), chrony.path(), QStringLiteral("--metrics"), metrics,
                 QStringLiteral("--line-delay"), QStringLiteral("500")});
    QVERIFY(f.feed.waitForStarted());
    const double started = double(QDateTime::currentMSecsSinceEpoch()) / 1000;

    QList<double> offsets; // each sample's clock minus the PC
    const auto take = [&](int timeoutMs) {
        const QByteArray sample = chrony.receive(timeoutMs);
        if (const auto offset = sampleOffset(sample))
            offsets << *offset;
        return !sample.isEmpty();
    };
    while (offsets.size() < 3 && take(5000)) {
    }
    QVERIFY2(offsets.size() >= 3, qPrintable(f.said()));
    QCOMPARE(::kill(static_cast<pid_t>(f.sim.processId()), SIGUSR1), 0); // no more frames
    while (take(1500)) {
    }
    ::kill(static_cast<pid_t>(f.feed.processId()), SIGTERM);
    QVERIFY(f.feed.waitForFinished(10000));
    QCOMPARE(f.feed.exitCode(), 0);

    const Metrics m(metrics);
    QVERIFY2(m.error.isEmpty(), qPrintable(m.error));
    const double frames = m(QStringLiteral("horavane3_frames_total"));
    const double confirmed = m(QStringLiteral("horavane3_frames_confirmed_total"));
    const double samples = double(offsets.size());
    QVERIFY2(frames >= samples + 1 && confirmed >= samples && confirmed < frames,
             qPrintable(QStringLiteral("%1 frames, %2 confirmed").arg(frames).arg(confirmed)));
    QCOMPARE(m(QStringLiteral("horavane3_frames_damaged_total")), 0.0);
    QCOMPARE(m(QStringLiteral("horavane3_chrony_samples_total")), samples);
    QCOMPARE(m(QStringLiteral("horavane3_pc_minus_clock_seconds")), -offsets.last());
    QVERIFY2(m(QStringLiteral("horavane3_pc_minus_clock_seconds")) < -0.4 &&
                 m(QStringLiteral("horavane3_pc_minus_clock_seconds")) > -0.5,
             qPrintable(QString::number(-offsets.last())));
    // The feed's own line says it with the same sign.
    QVERIFY2(f.said().contains(QStringLiteral("first sample: the PC minus the clock is -0.4")),
             qPrintable(f.said()));
    const double lastFrame = m(QStringLiteral("horavane3_last_frame_timestamp_seconds"));
    QVERIFY(lastFrame > started && lastFrame < double(QDateTime::currentMSecsSinceEpoch()) / 1000);
    QCOMPARE(m.state(QStringLiteral("horavane3_port_state")), QStringLiteral("stopped"));
    QCOMPARE(m.state(QStringLiteral("horavane3_feed_state")), QStringLiteral("stopped"));
    // Nothing goes to chrony any more: the socket's state no longer reads "feeding".
    QCOMPARE(m.state(QStringLiteral("horavane3_chrony_state")), QStringLiteral("waiting"));
    QVERIFY(m(QStringLiteral("horavane3_late_frames_total")) >= 0);
    QVERIFY(!m.series.contains(QStringLiteral("horavane3_held_back_seconds")));

    // The satellites of the last frame the simulator sent.
    QFile log(simLog);
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QRegularExpression sent(QStringLiteral(", (\\d+) satellites,"));
    int satellites = -1;
    for (const QByteArray &line : log.readAll().split('\n')) {
        if (const auto match = sent.match(QString::fromUtf8(line)); match.hasMatch())
            satellites = match.captured(1).toInt();
    }
    QCOMPARE(m(QStringLiteral("horavane3_satellites")), double(satellites));
}

// A disk that fills, or a file-size limit, cuts a write short: the file a monitoring system
// reads stays the last whole one, the failure is said once, and a later write mends it.
void TestFeedChrony::metricsWriteThatFailsLeavesTheLastWholeFile()
{
    FeedAndClock f;
    QVERIFY(f.startSimulator());
    const QString metrics = f.root.filePath(QStringLiteral("feed.prom"));
    f.startFeed({QStringLiteral("--socket"), f.root.filePath(QStringLiteral("no-chrony.sock")),
                 QStringLiteral("--metrics"), metrics});
    QVERIFY(f.feed.waitForStarted());
    QVERIFY2(f.hears(QStringLiteral("chrony is not running")), qPrintable(f.said()));
    const Metrics before(metrics);
    QVERIFY2(before.error.isEmpty(), qPrintable(before.error));

    // Files the feed writes may now grow to 300 bytes, less than any metrics file.
    const auto pid = static_cast<pid_t>(f.feed.processId());
    const auto limitFileSize = [pid](rlim_t bytes) {
        rlimit now{};
        rlimit wanted{};
        if (::prlimit(pid, RLIMIT_FSIZE, nullptr, &now) != 0)
            return false;
        wanted = {bytes, now.rlim_max};
        return ::prlimit(pid, RLIMIT_FSIZE, &wanted, nullptr) == 0;
    };
    QVERIFY(limitFileSize(300));
    // The clock muted: after 3 s the state changes, and the file is written again.
    QCOMPARE(::kill(static_cast<pid_t>(f.sim.processId()), SIGUSR1), 0);
    QVERIFY2(f.hears(QStringLiteral("metrics: ") + metrics), qPrintable(f.said()));
    const Metrics kept(metrics);
    QVERIFY2(kept.error.isEmpty(), qPrintable(kept.error));
    QCOMPARE(kept.state(QStringLiteral("horavane3_port_state")), QStringLiteral("open"));
    // Nor is the cut temporary file left beside it.
    QCOMPARE(QDir(f.root.path()).entryList({QStringLiteral("feed.prom?*")}, QDir::Files),
             QStringList());
    // The ten-second renewal fails the same way, and is not said again.
    QTest::qWait(11000);
    QCOMPARE(count(f.said(), QStringLiteral("metrics: ")), 1);
    QVERIFY(f.feed.state() == QProcess::Running);

    // Room again: the next write puts the state in place.
    QVERIFY(limitFileSize(RLIM_INFINITY));
    QCOMPARE(::kill(static_cast<pid_t>(f.sim.processId()), SIGUSR1), 0);
    QVERIFY(QTest::qWaitFor(
        [&] {
            const Metrics m(metrics);
            return m.error.isEmpty() && m(QStringLiteral("horavane3_frames_total")) >
                                            kept(QStringLiteral("horavane3_frames_total"));
        },
        15000));
    ::kill(pid, SIGTERM);
    QVERIFY(f.feed.waitForFinished(10000));
    QCOMPARE(f.feed.exitCode(), 0);
    QVERIFY(Metrics(metrics).error.isEmpty());
}

// Two feeds into one socket would give chrony two samples a second: the second is refused
// before it touches its port, naming the first, and the first's lock goes when it stops.
void TestFeedChrony::secondFeedToTheSameSocketIsRefused()
{
    FeedAndClock f;
    QVERIFY(f.startSimulator());
    // The socket's folder reached through a link: the same socket all the same.
    const QString socket = f.root.filePath(QStringLiteral("run/chrony.sock"));
    QVERIFY(QDir().mkpath(f.root.filePath(QStringLiteral("run"))));
    QVERIFY(QFile::link(f.root.filePath(QStringLiteral("run")),
                        f.root.filePath(QStringLiteral("var-run"))));
    f.startFeed({QStringLiteral("--socket"), socket});
    QVERIFY(f.feed.waitForStarted());
    QVERIFY2(f.hears(QStringLiteral("open; feeding chrony")), qPrintable(f.said()));

    // Com2 leads nowhere: a second feed that got as far as its port would say so instead.
    QVERIFY(QFile::link(f.root.filePath(QStringLiteral("unplugged")),
                        f.config() + QStringLiteral("/HV7PANEL/ports/com2")));
    f.startFeed(f.second,
                {QStringLiteral("--port"), QStringLiteral("2"), QStringLiteral("--socket"),
                 f.root.filePath(QStringLiteral("var-run/chrony.sock"))});
    QVERIFY(f.second.waitForFinished(20000));
    QCOMPARE(f.second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(f.second.exitCode(), 1);
    const QString refusal = QString::fromLocal8Bit(f.second.readAllStandardError());
    const QRegularExpression fedAlready(
        QStringLiteral("^horavane3: \\S+/var-run/chrony.sock is fed already by process %1 "
                       "\\(Com1\\); one feed per socket \\(lock (\\S+)\\)\\n$")
            .arg(f.feed.processId()));
    const auto m = fedAlready.match(refusal);
    QVERIFY2(m.hasMatch(), qPrintable(refusal));
    const QString lock = m.captured(1);
    QVERIFY(QFile::exists(lock));

    ::kill(static_cast<pid_t>(f.feed.processId()), SIGTERM);
    QVERIFY(f.feed.waitForFinished(10000));
    QCOMPARE(f.feed.exitCode(), 0);
    QVERIFY2(!QFile::exists(lock), qPrintable(lock));
}

// --verbose adds each frame, in hex and in words, to what the feed says; the profile's log file
// keeps the same lines, stamped and marked as the feed's.
void TestFeedChrony::verboseAddsTheWireAndTheLogFileKeepsTheLines()
{
    FeedAndClock f;
    QVERIFY(f.startSimulator());
    f.startFeed({QStringLiteral("--socket"), f.root.filePath(QStringLiteral("no-chrony.sock")),
                 QStringLiteral("--verbose")});
    QVERIFY(f.feed.waitForStarted());
    QVERIFY2(f.hears(QStringLiteral("chrony is not running")), qPrintable(f.said()));
    const QRegularExpression frame(
        QStringLiteral("^horavane3: RX FF( [0-9A-F]{2}){12} FE  time \\d\\d:\\d\\d:\\d\\d "
                       "\\d\\d-\\d\\d-\\d{4}, \\d+ satellites$"),
        QRegularExpression::MultilineOption);
    QVERIFY2(QTest::qWaitFor([&] { return count(f.said(), QStringLiteral(" satellites\n")) >= 3; },
                             10000),
             qPrintable(f.said()));
    ::kill(static_cast<pid_t>(f.feed.processId()), SIGTERM);
    QVERIFY(f.feed.waitForFinished(10000));
    QCOMPARE(f.feed.exitCode(), 0);

    const QString said = f.said();
    const QStringList lines = said.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &line : lines)
        QVERIFY2(line.startsWith(QLatin1String("horavane3: ")), qPrintable(line));
    int frames = 0;
    for (auto m = frame.globalMatch(said); m.hasNext(); m.next())
        ++frames;
    QVERIFY2(frames >= 3, qPrintable(said));
    // What it says without --verbose is there as it always was.
    QVERIFY2(
        said.contains(QRegularExpression(
            QStringLiteral(
                "^horavane3: Com1 \\(\\S+\\): open; feeding chrony at \\S+no-chrony.sock; line "
                "reader: "),
            QRegularExpression::MultilineOption)),
        qPrintable(said));
    QCOMPARE(lines.last(), QStringLiteral("horavane3: stopped"));

    // The file: one stamped line for each, from the start to the stop.
    const QStringList filed = f.logged().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QRegularExpression stamped(
        QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z \\S+ feed (Com1|-) "
                       "(info|WARN|wire) "));
    for (const QString &line : filed)
        QVERIFY2(stamped.match(line).hasMatch(), qPrintable(line));
    QVERIFY2(filed.value(0).contains(QLatin1String(" feed - info Horavane 3 ")) &&
                 filed.value(0).endsWith(QLatin1String(" feed started")),
             qPrintable(filed.value(0)));
    QVERIFY2(filed.last().endsWith(QLatin1String(" feed Com1 info stopped")),
             qPrintable(filed.last()));
    int filedFrames = 0;
    for (const QString &line : filed)
        filedFrames += line.contains(QLatin1String(" feed Com1 wire RX FF ")) ? 1 : 0;
    QCOMPARE(filedFrames, frames);
}

// The simulator keeps this machine's own clock and logs how far past each second it wrote each
// frame: so the clock minus the PC, at the frame's last byte, is minus that lateness. chrony's
// estimate must come within 5 ms of it: close enough to catch a stamp at the frame's first byte
// (a frame lasts 14.6 ms), loose enough for a machine whose cores are busy with other builds.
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
        std::abs(source->estimate() - expected) < 0.005,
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
// stretch, the feed holds it back (it never runs a minute) until the right time, which agrees
// with the PC's, is fed; from then on it keeps to that: it says each once and feeds nothing
// 16 s off.
void TestFeedChrony::stuckBitIsNeitherFedNorFollowed()
{
    hv::test::SampleReceiver chrony;
    QVERIFY2(chrony.error().isEmpty(), qPrintable(chrony.error()));
    FeedAndClock f;
    QVERIFY(f.startSimulator({QStringLiteral("--stuck-bit"), QStringLiteral("6:0x10")}));
    const auto second = [] { return QTime::currentTime().second(); };
    QVERIFY(QTest::qWaitFor([&] { return second() >= 2 && second() <= 8; }, 65000));
    const QString metrics = f.root.filePath(QStringLiteral("feed.prom"));
    f.startFeed({QStringLiteral("--socket"), chrony.path(), QStringLiteral("--metrics"), metrics});
    QVERIFY(f.feed.waitForStarted());

    const QRegularExpression offPc(QStringLiteral(
        "not fed to chrony: the clock reads 1[56]\\.\\d{3} s ahead of the PC's clock since "
        "\\d\\d:\\d\\d:\\d\\d; held until its own frames prove it: a minute of them; 0 s of at "
        "most \\d+ s"));
    const QRegularExpression jumped(QStringLiteral(
        "not fed to chrony: the clock jumped \\+1[56]\\.\\d{3} s at \\d\\d:\\d\\d:\\d\\d; held "
        "until its own frames prove it: a minute of them; 0 s of at most \\d+ s"));
    QList<double> before;
    QList<double> after;
    QStringList heldStates; // the feed's state in the metrics while a time is held back
    QElapsedTimer running;
    running.start();
    while (running.elapsed() < 75000 && after.size() < 3) {
        QCoreApplication::processEvents(); // the feed's words come in through the event loop
        if (heldStates.isEmpty() && f.said().contains(offPc)) {
            const Metrics m(metrics);
            heldStates << m.state(QStringLiteral("horavane3_feed_state"))
                       << m.state(QStringLiteral("horavane3_chrony_state"))
                       << QString::number(
                              m.series.contains(QStringLiteral("horavane3_held_back_seconds")));
        }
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
    // Held back is no "feeding", and says for how long.
    QCOMPARE(heldStates, (QStringList{"held_back", "waiting", "1"}));

    ::kill(static_cast<pid_t>(f.feed.processId()), SIGTERM);
    QVERIFY(f.feed.waitForFinished(10000));
    QCOMPARE(f.feed.exitCode(), 0);
}

QTEST_GUILESS_MAIN(TestFeedChrony)
#include "test_feedchrony.moc"
