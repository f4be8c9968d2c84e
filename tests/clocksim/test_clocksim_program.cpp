// SPDX-License-Identifier: MIT
#include "wire.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

using hv::wire::fromHex;

namespace {

// The simulator's terminal as the panel opens it: raw bytes, no waiting; -1 if it will not open.
int openRaw(const QString &path)
{
    // O_NONBLOCK makes a read with nothing waiting return -1 at once, which is what ends the inner
    // loop of readDump(). O_NOCTTY keeps the simulator's terminal from becoming the controlling
    // terminal of the test process.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd >= 0) {
        // The current settings are read first so that only the flags cfmakeraw() touches change.
        // Without raw mode the terminal would hold input back until a line end, and could alter or
        // act on control bytes inside a frame.
        termios t{};
        ::tcgetattr(fd, &t);
        ::cfmakeraw(&t);
        ::tcsetattr(fd, TCSANOW, &t);
    }
    return fd;
}

// Bytes from fd until a whole settings dump is among them, or the deadline passes.
QByteArray readDump(int fd)
{
    // Kept across polls, so that a dump arriving in several pieces is put together here.
    QByteArray got;
    QByteArray dump;
    // The result is not needed: on a timeout dump stays empty, and the caller's comparison with
    // the expected bytes fails.
    [[maybe_unused]] const bool found = QTest::qWaitFor(
        [&] {
            char buf[256];
            ssize_t n = 0;
            while ((n = ::read(fd, buf, sizeof buf)) > 0)
                got.append(buf, int(n));
            // Time frames may come first; a dump is FD, 17 bytes, FC.
            for (qsizetype i = got.indexOf('\xFD'); i >= 0; i = got.indexOf('\xFD', i + 1)) {
                // The closing byte of a dump that starts at i is at i + 18, so a start at 5 needs
                // at least 24 bytes in got. An FD without FC at that distance is passed over. Each
                // poll searches again from the front, so a start whose end had not arrived yet
                // gets another look.
                if (i + 18 < got.size() && got[i + 18] == '\xFC') {
                    dump = got.mid(i, 19);
                    return true;
                }
            }
            return false;
        },
        5000);
    return dump;
}

// A simulator run on Com3 of the config folder `config`, started and past its first line.
class Run
{
public:
    // Failure is not reported here, since a constructor cannot use QVERIFY: device() stays empty
    // if the program does not start or prints no whole line in time. Callers check device() before
    // anything else.
    Run(const QString &config, const QStringList &args = {})
    {
        // The rest of the environment is passed on unchanged; only the config folder moves, so the
        // com3 link is made under the test's temporary folder and not in the user's own.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
        m_process.setProcessEnvironment(env);
        m_process.start(QStringLiteral(CLOCKSIM_PATH), QStringList{"--com", "3"} + args);
        // A chunk of output may end in the middle of the line, so canReadLine() is asked again
        // after each wait for data. Starting and printing the line each have their own limit of 10
        // seconds.
        if (m_process.waitForStarted(10000) && QTest::qWaitFor(
                                                   [&] {
                                                       return m_process.canReadLine() ||
                                                              (m_process.waitForReadyRead(100) &&
                                                               m_process.canReadLine());
                                                   },
                                                   10000))
            m_device = QString::fromLocal8Bit(m_process.readLine()).trimmed();
    }
    // A failed QVERIFY returns from the test at once, and this keeps the simulator from outliving
    // it. After a successful stop() the state is NotRunning and nothing is done. kill() gives the
    // program no chance to restore com3.
    ~Run()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    QString device() const { return m_device; }
    // QProcess gives 0 once the process has ended, so read this before stop().
    qint64 pid() const { return m_process.processId(); }
    // Needs a running process: with a process id of 0, kill() would signal the test's own process
    // group. True means only that the signal was sent and the process ended within 10 seconds; how
    // it ended is not looked at, so SIGKILL counts as well.
    bool stop(int signal)
    {
        return ::kill(pid_t(m_process.processId()), signal) == 0 &&
               m_process.waitForFinished(10000);
    }
    // Standard output after the first line, all of it once the run has ended.
    QString output() { return QString::fromLocal8Bit(m_process.readAllStandardOutput()); }

private:
    QProcess m_process;
    // Filled only when the first line was read, so it also tells whether the run came up.
    QString m_device;
};

} // namespace

// The clocksim program as a user runs it: options, first line, comN link, signals, log file.
class TestClocksimProgram : public QObject
{
    Q_OBJECT
private slots:
    void helpNamesEveryOption();
    void versionIsTheBuildsVersion();
    // Qt Test calls a slot ending in _data first, then runs the slot of the same name once for
    // each row it added.
    void badArgumentsStopBeforeAnyLine_data();
    void badArgumentsStopBeforeAnyLine();
    void runsLinksAnswersAndRestoresOnSignal_data();
    void runsLinksAnswersAndRestoresOnSignal();
    void killedRunsEntryIsPutBackByTheNext_data();
    void killedRunsEntryIsPutBackByTheNext();
    void stuckSettingReachesTheDump();
};

void TestClocksimProgram::helpNamesEveryOption()
{
    QProcess p;
    p.start(QStringLiteral(CLOCKSIM_PATH), {QStringLiteral("--help")});
    // Also false when the program could not be started, so a wrong CLOCKSIM_PATH fails here.
    QVERIFY(p.waitForFinished(10000));
    QCOMPARE(p.exitCode(), 0);
    // The help may wrap and indent a long description. simplified(), used for the product code
    // sentence below, turns each run of white space into one blank, so the sentence is found
    // wherever the lines break.
    const QString help = QString::fromLocal8Bit(p.readAllStandardOutput());
    for (const char *option :
         {"--com",           "--device",          "--model",      "--seed",
          "--log",           "--log-time-frames", "--drop",       "--corrupt",
          "--garbage",       "--split",           "--merge",      "--silent",
          "--unfit-dumps",   "--no-fix",          "--stuck-bit",  "--stuck-after",
          "--stuck-setting", "--offset",          "--jump-after", "--stall",
          "--vanish-after",  "--vanish-for",      "--help"})
        QVERIFY2(help.contains(QLatin1String(option)), option);
    // Every model the simulator knows, with its product code.
    QVERIFY2(help.simplified().contains(QLatin1String(
                 "Product code 0..7 (0 VR-730 with GNSS receiver, 1 VR-610, 3 VR-760).")),
             qPrintable(help));
}

void TestClocksimProgram::versionIsTheBuildsVersion()
{
    QProcess p;
    p.start(QStringLiteral(CLOCKSIM_PATH), {QStringLiteral("--version")});
    QVERIFY(p.waitForFinished(10000));
    QCOMPARE(p.exitCode(), 0);
    // The whole output is compared, so even one extra line fails. The compiler joins the adjacent
    // literals and PROJECT_VERSION into one string.
    QCOMPARE(p.readAllStandardOutput(), QByteArray("horavane3-clocksim " PROJECT_VERSION "\n"));
}

void TestClocksimProgram::badArgumentsStopBeforeAnyLine_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("model 8") << QStringList{"--model", "8"};
    QTest::newRow("drop 150%") << QStringList{"--drop", "150"};
    QTest::newRow("merge 0") << QStringList{"--merge", "0"};
    QTest::newRow("stuck bit in byte 13") << QStringList{"--stuck-bit", "13:0x20"};
    QTest::newRow("stuck bit without bits") << QStringList{"--stuck-bit", "6"};
    QTest::newRow("stuck bit at 2") << QStringList{"--stuck-bit", "6:0x20:2"};
    QTest::newRow("offset of words") << QStringList{"--offset", "soon"};
    // 347155200 seconds are 4018 days of 86400: eleven years of 365 days and three leap days.
    QTest::newRow("offset of eleven years") << QStringList{"--offset", "347155200"};
    QTest::newRow("jump without its move") << QStringList{"--jump-after", "60"};
    QTest::newRow("stall of a second") << QStringList{"--stall", "30:30-1000"};
    QTest::newRow("stall of 120%") << QStringList{"--stall", "120"};
    QTest::newRow("stuck setting unknown") << QStringList{"--stuck-setting", "relay5-second=1"};
    // 64 is 0x40, the first value that needs a seventh bit; six bits end at 63.
    QTest::newRow("stuck setting past its bits")
        << QStringList{"--stuck-setting", "relay3-second=64"};
    QTest::newRow("com 0") << QStringList{"--com", "0"};
    // Each option is given a plausible value, and /dev/null exists, so this row is about the two
    // options standing together and not about a missing path.
    QTest::newRow("com with device") << QStringList{"--com", "3", "--device", "/dev/null"};
    QTest::newRow("missing device") << QStringList{"--device", "/nonexistent/ttyS9"};
}

void TestClocksimProgram::badArgumentsStopBeforeAnyLine()
{
    QFETCH(QStringList, args);
    // A fresh folder for each row: the last check below can then only find what this run made.
    QTemporaryDir config;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(CLOCKSIM_PATH), args);
    QVERIFY(p.waitForFinished(10000));
    // Checked before the exit code, which means nothing after a crash.
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 2);
    // Whoever starts the simulator takes its first output line for the device path, so a refusal
    // must go to standard error alone.
    QVERIFY(p.readAllStandardOutput().isEmpty());
    QVERIFY(!p.readAllStandardError().isEmpty());
    // The refusal has to come before the program touches the com3 link, so not even the folder for
    // it may exist.
    QVERIFY(!QFileInfo::exists(config.path() + QStringLiteral("/HV7PANEL")));
}

void TestClocksimProgram::runsLinksAnswersAndRestoresOnSignal_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<bool>("linkBefore");
    QTest::newRow("SIGTERM, com3 was free") << int(SIGTERM) << false;
    QTest::newRow("SIGINT, com3 was another link") << int(SIGINT) << true;
}

// Keeps its own QProcess, because the checks after the signal read exitStatus() and exitCode(),
// which Run does not offer.
void TestClocksimProgram::runsLinksAnswersAndRestoresOnSignal()
{
    QFETCH(int, signal);
    QFETCH(bool, linkBefore);
    QTemporaryDir config;
    const QString ports = config.path() + QStringLiteral("/HV7PANEL/ports");
    const QString entry = ports + QStringLiteral("/com3");
    if (linkBefore) {
        // The folder has to exist before a link can be put in it. In the other row the simulator
        // has to make it itself.
        QVERIFY(QDir().mkpath(ports));
        // A symbolic link is only a stored path, so the machine needs no such device.
        QVERIFY(QFile::link(QStringLiteral("/dev/ttyUSB0"), entry));
    }
    const QString logPath = config.path() + QStringLiteral("/sim.log");

    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(CLOCKSIM_PATH),
            {"--com", "3", "--model", "1", "--seed", "5", "--log", logPath});
    QVERIFY(p.waitForStarted(10000));
    // Each QVERIFY and QCOMPARE below returns on failure, which would leave the simulator running.
    // The guard is declared after p, so it runs while p still exists; after a normal end it finds
    // the process gone and does nothing.
    const auto stopOnFailure = qScopeGuard([&p] {
        if (p.state() != QProcess::NotRunning) {
            p.kill();
            p.waitForFinished(5000);
        }
    });
    QVERIFY(QTest::qWaitFor(
        [&] { return p.canReadLine() || (p.waitForReadyRead(100) && p.canReadLine()); }, 10000));
    const QString device = QString::fromLocal8Bit(p.readLine()).trimmed();
    QVERIFY2(device.startsWith(QLatin1String("/dev/pts/")), qPrintable(device));
    QCOMPARE(QFileInfo(entry).symLinkTarget(), device);

    // Opened through com3 and not through the printed device, so the link itself is shown to work.
    const int fd = openRaw(entry);
    QVERIFY(fd >= 0);
    // Two frames in one write, each ending in FA 85. The first sets relay 1: 3E is 62 and 1E is
    // 30. The second asks for the dump, which returns the same two bytes in the opposite order, 1E
    // 3E.
    const QByteArray request = fromHex("3E1E0FFA85 01FA85");
    QCOMPARE(::write(fd, request.constData(), size_t(request.size())), ssize_t(request.size()));
    // Product 1 in byte 2; relay 1 = 62:30 in bytes 8 and 9.
    QCOMPARE(readDump(fd), fromHex("FD 45212000000032 1E3E 000000000000 0300 FC"));
    ::close(fd);

    QCOMPARE(::kill(pid_t(p.processId()), signal), 0);
    QVERIFY(p.waitForFinished(10000));
    // A signal the program did not handle would end it as CrashExit, so this shows that it caught
    // the signal and left by itself.
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 0);

    // Made only after the exit, since QFileInfo may keep what it once read. exists() follows a
    // link and is false for one whose target is gone, so isSymLink() is needed as well to show
    // that no dead link remains.
    const QFileInfo after(entry);
    if (linkBefore)
        QCOMPARE(after.symLinkTarget(), QStringLiteral("/dev/ttyUSB0"));
    else
        QVERIFY(!after.isSymLink() && !after.exists());

    QFile log(logPath);
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    // Both frames came in one write, yet each has its own rx line, so the simulator must divide
    // its input into frames.
    QVERIFY(text.contains("rx  3E 1E 0F FA 85  relay 1 = 62:30"));
    QVERIFY(text.contains("rx  01 FA 85  read device"));
    QVERIFY(text.contains("tx  FD 45 21"));
}

void TestClocksimProgram::killedRunsEntryIsPutBackByTheNext_data()
{
    // An empty value matches neither setup branch of the test and leaves com3 free.
    QTest::addColumn<QString>("before"); // what com3 was before the first run
    // %1 is filled in by the test, because the killed run's process id is known only then.
    QTest::addColumn<QString>("said");   // what the next run says it did about it
    QTest::newRow("a user's link")
        << "link"
        << "put back the link to /dev/ttyUSB0, which an earlier run (process %1) replaced and "
           "never restored";
    QTest::newRow("nothing") << ""
                             << "removed the link an earlier run (process %1) left behind";
    QTest::newRow("a plain file")
        << "file"
        << "put back what stood there, which an earlier run (process %1) replaced and never "
           "restored";
}

// A run killed with SIGKILL cannot put com3 back; the next run on com3 does, says so, and
// restores the user's entry, not the dead run's link, when it ends.
void TestClocksimProgram::killedRunsEntryIsPutBackByTheNext()
{
    QFETCH(QString, before);
    QFETCH(QString, said);
    QTemporaryDir config;
    const QString ports = config.path() + QStringLiteral("/HV7PANEL/ports");
    const QString entry = ports + QStringLiteral("/com3");
    QVERIFY(QDir().mkpath(ports));
    if (before == QLatin1String("link"))
        QVERIFY(QFile::link(QStringLiteral("/dev/ttyUSB0"), entry));
    if (before == QLatin1String("file")) {
        QFile f(entry);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The file closes at the end of this block, so the text is on disk before the simulator
        // starts.
        f.write("keep me");
    }

    // Nothing but com3 and, while a run has it, the side file that keeps what it replaced.
    const auto leftInFolder = [&] {
        // QDir::System is needed for links whose target is gone, as com3 is after a kill; without
        // it they are left out of the list. Names that begin with a dot are not listed either.
        return QDir(ports).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    };

    // Declared outside the block because it is needed for the message check after the Run is gone.
    qint64 killedPid = 0;
    {
        Run killed(config.path());
        QVERIFY2(killed.device().startsWith(QLatin1String("/dev/pts/")),
                 qPrintable(killed.device()));
        QCOMPARE(QFileInfo(entry).symLinkTarget(), killed.device());
        // Has to come before stop(), after which the id is 0.
        killedPid = killed.pid();
        QVERIFY(killed.stop(SIGKILL));
    }
    // What the killed run leaves: com3 leading to its dead terminal, and the side file.
    QCOMPARE(QFileInfo(entry).symLinkTarget().isEmpty(), false);
    // This holds in the row where com3 was free too: a side file is left even when there was
    // nothing to keep.
    QCOMPARE(leftInFolder().size(), 2);

    Run next(config.path());
    QVERIFY2(next.device().startsWith(QLatin1String("/dev/pts/")), qPrintable(next.device()));
    QCOMPARE(QFileInfo(entry).symLinkTarget(), next.device());
    QVERIFY(next.stop(SIGTERM));
    // Taken after the end, so nothing is still on its way. The constructor has already consumed
    // the device line, so the message about the earlier run has to follow it.
    const QString output = next.output();
    QVERIFY2(output.contains(entry + QStringLiteral(": ") + said.arg(killedPid)),
             qPrintable(output));

    const QFileInfo after(entry);
    if (before == QLatin1String("link")) {
        QCOMPARE(after.symLinkTarget(), QStringLiteral("/dev/ttyUSB0"));
    } else if (before == QLatin1String("file")) {
        // Asked first, since opening a link would read whatever it leads to.
        QVERIFY(!after.isSymLink());
        QFile f(entry);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("keep me"));
    } else {
        QVERIFY(!after.exists() && !after.isSymLink());
    }
    // The side file must be gone in each row, and com3 remains only where there was one before the
    // first run.
    QCOMPARE(leftInFolder(),
             before.isEmpty() ? QStringList() : QStringList{QStringLiteral("com3")});
}

// --stuck-setting: the clock's dump keeps reporting the value, whatever was sent.
void TestClocksimProgram::stuckSettingReachesTheDump()
{
    QTemporaryDir config;
    Run run(config.path(), {"--stuck-setting", "relay3-second=6"});
    QVERIFY2(run.device().startsWith(QLatin1String("/dev/pts/")), qPrintable(run.device()));
    const int fd = openRaw(run.device());
    QVERIFY(fd >= 0);
    // Declared after run, so on an early return the terminal is closed before the simulator is
    // killed.
    const auto closeFd = qScopeGuard([fd] { ::close(fd); });
    // Relay 3 = 42:00, then read device: the minute takes, the second stays 6 (byte 12).
    const QByteArray request = fromHex("2A0011FA85 01FA85");
    QCOMPARE(::write(fd, request.constData(), size_t(request.size())), ssize_t(request.size()));
    QCOMPARE(readDump(fd), fromHex("FD 4520200000003200000000 062A 0000 2B00 FC"));
    // The output is complete only once the run has ended, so stop() comes before output().
    QVERIFY(run.stop(SIGTERM));
    QVERIFY2(run.output().contains(
                 QLatin1String("relay 3 = 42:00 (but the clock keeps relay3-second at 6)")),
             "the log names the refused setting");
}

// QProcess and qWaitFor() work with an event loop, so a QCoreApplication is needed, but no
// display.
QTEST_GUILESS_MAIN(TestClocksimProgram)
#include "test_clocksim_program.moc"
