// SPDX-License-Identifier: MIT
#include "common/buildinfo.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#ifndef Q_OS_WIN
#include "ptypair.h"
#endif

namespace {

// The environment of a run: a config folder (and home, and log folder) of its own, and a display
// that cannot be reached, so a run that got as far as opening a window would die instead of
// answering.
QProcessEnvironment privateEnvironment(const QString &config, const QString &platform)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    env.insert(QStringLiteral("HOME"), config);
    env.insert(QStringLiteral("XDG_STATE_HOME"), config + QStringLiteral("/state"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    return env;
}

} // namespace

// horavane3's own options: they answer before any window, port or preference exists.
class TestCommandLine : public QObject
{
    Q_OBJECT
private slots:
    void answersWithoutOpeningAnything_data();
    void answersWithoutOpeningAnything();
    void thePanelStarts_data();
    void thePanelStarts();
};

void TestCommandLine::answersWithoutOpeningAnything_data()
{
    const QString version = QStringLiteral("horavane3 %1\n").arg(QLatin1String(hv::build::Version));
    const QString help = QStringLiteral("Usage: horavane3 [OPTION]\n");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out"); // the whole of standard output, or its first line for help
    QTest::addColumn<QString>("err"); // the whole of standard error

    QTest::newRow("--version") << QStringList{"--version"} << 0 << version << QString();
    QTest::newRow("-v") << QStringList{"-v"} << 0 << version << QString();
    QTest::newRow("--help") << QStringList{"--help"} << 0 << help << QString();
    QTest::newRow("-h") << QStringList{"-h"} << 0 << help << QString();
    QTest::newRow("help wins over version")
        << QStringList{"--version", "--help"} << 0 << help << QString();
    // Qt's own options are Qt's: they neither fail nor hide the program's.
    QTest::newRow("Qt option with value")
        << QStringList{"-platform", "offscreen", "--version"} << 0 << version << QString();
    QTest::newRow("Qt option with =value")
        << QStringList{"--style=fusion", "-reverse", "--version"} << 0 << version << QString();
    QTest::newRow("unknown option")
        << QStringList{"--baud", "3"} << 2 << QString()
        << QStringLiteral("horavane3: unknown option '--baud'; see horavane3 --help\n");
    // The headless feed's options: only with --feed-chrony, and only values that make sense.
    const QString feedOnly =
        QStringLiteral("horavane3: --socket, --metrics, --line-delay and --verbose go with "
                       "--feed-chrony; see horavane3 --help\n");
    QTest::newRow("metrics without the feed")
        << QStringList{"--metrics", "/tmp/x.prom"} << 2 << QString() << feedOnly;
    QTest::newRow("line delay without the feed")
        << QStringList{"--line-delay=5"} << 2 << QString() << feedOnly;
    QTest::newRow("verbose without the feed")
        << QStringList{"--verbose"} << 2 << QString() << feedOnly;
    QTest::newRow("port out of range")
        << QStringList{"--feed-chrony", "--port=51"} << 2 << QString()
        << QStringLiteral("horavane3: --port '51' is not a port number from 1 to 50; see "
                          "horavane3 --help\n");
    QTest::newRow("port out of range for the window")
        << QStringList{"--port", "0"} << 2 << QString()
        << QStringLiteral("horavane3: --port '0' is not a port number from 1 to 50; see "
                          "horavane3 --help\n");
    // A profile name becomes part of file names: one that cannot is refused, never changed.
    QTest::newRow("profile name with a slash")
        << QStringList{"--profile", "studio/A"} << 2 << QString()
        << QStringLiteral("horavane3: --profile: the profile name \"studio/A\" holds \"/\"; use "
                          "letters, digits, '-', '_' and '.'; see horavane3 --help\n");
    QTest::newRow("profile without a name")
        << QStringList{"--feed-chrony", "--profile="} << 2 << QString()
        << QStringLiteral("horavane3: --profile: a profile name is needed; see horavane3 "
                          "--help\n");
    QTest::newRow("socket without a path")
        << QStringList{"--feed-chrony", "--socket"} << 2 << QString()
        << QStringLiteral("horavane3: --socket '' is not a socket path; see horavane3 --help\n");
    const QString delayWanted = QStringLiteral("is not a number of milliseconds from -1000 to "
                                               "1000; see horavane3 --help\n");
    QTest::newRow("socket longer than a socket's path can be")
        << QStringList{"--feed-chrony", "--socket", "/run/" + QString(103, 'x')} << 2 << QString()
        << QStringLiteral("horavane3: --socket: the path is 108 bytes long; a socket's path can "
                          "have at most 107; see horavane3 --help\n");
    // Which of two values was meant cannot be guessed.
    QTest::newRow("an option given twice")
        << QStringList{"--feed-chrony", "--port", "3", "--port=4"} << 2 << QString()
        << QStringLiteral("horavane3: --port is given twice; give it once; see horavane3 "
                          "--help\n");
    QTest::newRow("a flag given twice")
        << QStringList{"--feed-chrony", "--verbose", "--verbose"} << 2 << QString()
        << QStringLiteral("horavane3: --verbose is given twice; give it once; see horavane3 "
                          "--help\n");
    // What is repeated from outside stays one line, and a short one.
    QTest::newRow("control characters in a value are shown escaped")
        << QStringList{"--feed-chrony", "--port", "3\nhoravane3: stopped\x1b[2J"} << 2 << QString()
        << QStringLiteral("horavane3: --port '3\\nhoravane3: stopped\\x1B[2J' is not a port number "
                          "from 1 to 50; see horavane3 --help\n");
    QTest::newRow("a long value is cut")
        << QStringList{"--feed-chrony", "--line-delay", QString(5000, '9')} << 2 << QString()
        << QStringLiteral("horavane3: --line-delay '") + QString(80, '9') +
               QStringLiteral("\u2026 (5000 characters)' ") + delayWanted;
    QTest::newRow("metrics without a path")
        << QStringList{"--feed-chrony", "--metrics="} << 2 << QString()
        << QStringLiteral("horavane3: --metrics '' is not a file path; see horavane3 --help\n");
    QTest::newRow("line delay past a second")
        << QStringList{"--feed-chrony", "--line-delay", "1000.5"} << 2 << QString()
        << QStringLiteral("horavane3: --line-delay '1000.5' ") + delayWanted;
    QTest::newRow("line delay with a unit")
        << QStringList{"--feed-chrony", "--line-delay=12ms"} << 2 << QString()
        << QStringLiteral("horavane3: --line-delay '12ms' ") + delayWanted;
    QTest::newRow("line delay not finite")
        << QStringList{"--feed-chrony", "--line-delay=nan"} << 2 << QString()
        << QStringLiteral("horavane3: --line-delay 'nan' ") + delayWanted;
    QTest::newRow("wall view with the feed")
        << QStringList{"--feed-chrony", "--wall"} << 2 << QString()
        << QStringLiteral("horavane3: --wall opens the window's wall view; the feed has no "
                          "window; see horavane3 --help\n");
    QTest::newRow("unknown option beside --version")
        << QStringList{"--version", "-x"} << 2 << QString()
        << QStringLiteral("horavane3: unknown option '-x'; see horavane3 --help\n");
    QTest::newRow("argument")
        << QStringList{"COM3"} << 2 << QString()
        << QStringLiteral("horavane3: unexpected argument 'COM3'; see horavane3 --help\n");
}

void TestCommandLine::answersWithoutOpeningAnything()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);

    QTemporaryDir config;
    QProcess p;
    p.setProcessEnvironment(privateEnvironment(config.path(), QStringLiteral("xcb")));
    p.start(QStringLiteral(HORAVANE3_PATH), args);
    QVERIFY(p.waitForFinished(10000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), exitCode);
    const QString stdOut = QString::fromLocal8Bit(p.readAllStandardOutput());
    if (out.startsWith(QLatin1String("Usage:"))) {
        QVERIFY2(stdOut.startsWith(out), qPrintable(stdOut));
        for (const char *option : {"--version", "--wall", "--feed-chrony"})
            QVERIFY2(stdOut.contains(QLatin1String(option)), qPrintable(stdOut));
    } else {
        QCOMPARE(stdOut, out);
    }
    QCOMPARE(QString::fromLocal8Bit(p.readAllStandardError()), err);
    // No preferences, no port links, nothing else.
    QCOMPARE(QDir(config.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());
}

void TestCommandLine::thePanelStarts_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("without options") << QStringList();
    QTest::newRow("with the wall view open") << QStringList{"--wall"};
}

// Nothing changes for a run without options: the window starts up, opens the stored port (Com1,
// here a link to a pseudo-terminal of the test's) and asks the clock for its settings, which its
// log file tells. With --wall the wall view opens over it, and the run goes on the same.
void TestCommandLine::thePanelStarts()
{
    QFETCH(QStringList, args);
#ifdef Q_OS_WIN
    QSKIP("needs a pseudo-terminal");
#else
    hv::test::PtyPair pty;
    QVERIFY2(pty.isValid(), qPrintable(pty.error()));
    QTemporaryDir config;
    const QString ports = config.filePath(QStringLiteral("HV7PANEL/ports"));
    QVERIFY(QDir().mkpath(ports));
    QVERIFY(QFile::link(pty.slavePath(), ports + QStringLiteral("/com1")));

    QProcess p;
    p.setProcessEnvironment(privateEnvironment(config.path(), QStringLiteral("offscreen")));
    p.start(QStringLiteral(HORAVANE3_PATH), args);
    QVERIFY(p.waitForStarted(10000));
    const auto stop = qScopeGuard([&p] {
        p.kill();
        p.waitForFinished(5000);
    });
    QCOMPARE(pty.readFromMaster(3, 10000), QByteArray("\x01\xFA\x85", 3));
    QVERIFY(QFile::exists(config.filePath(QStringLiteral("HV7PANEL/HV7PANEL.conf"))));
    QCOMPARE(p.state(), QProcess::Running);
    // The default profile's log file has what was sent, in hex and in words.
    QFile log(config.filePath(QStringLiteral("state/horavane3/events.log")));
    const QString sent = QStringLiteral(" panel Com1 wire TX 01 FA 85  read device\n");
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     log.close();
                     return log.open(QIODevice::ReadOnly) &&
                            QString::fromUtf8(log.readAll()).contains(sent);
                 },
                 5000),
             qPrintable(log.fileName()));
#endif
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "test_commandline.moc"
