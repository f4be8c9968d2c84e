// SPDX-License-Identifier: MIT
#include "capabilities.h"
#include "link/portlock.h"
#include "ptypair.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <linux/capability.h>
#include <vector>

using hv::link::portLock;
using hv::test::PtyPair;

// The program stops in order on the signals a desktop session, a terminal or a service
// manager sends: what closing the window does, it does.
class TestSignals : public QObject
{
    Q_OBJECT

private slots:
    void signalClosesTheWindow_data();
    void signalClosesTheWindow();
    void signalDuringTheMissingFolderBoxKeepsTheStoredPlace();
    void signalWithAnUnwritableConfigFolderEnds();
    void feedSignalDuringStartUpLeavesNoLock_data();
    void feedSignalDuringStartUpLeavesNoLock();
};

namespace {

// horavane3 in a private config folder, its Com1 a pseudo-terminal the test plays the clock on.
// The clock sends nothing: no time frame reaches the program, and it runs without the right to
// set the PC's clock anyway.
struct Program
{
    QTemporaryDir root;
    PtyPair pty;
    QProcess process;

    QString config() const { return root.filePath(QStringLiteral("xdg/HV7PANEL")); }
    QString home() const { return root.filePath(QStringLiteral("home")); }
    QString prefsFile() const { return config() + QStringLiteral("/HV7PANEL.conf"); }
    QString device() const { return QFileInfo(pty.slavePath()).canonicalFilePath(); }

    bool prepare(const QString &enabled, const QString &directory = QString())
    {
        if (!root.isValid() || !pty.isValid() ||
            !QDir().mkpath(config() + QStringLiteral("/ports")) || !QDir().mkpath(home()) ||
            !QFile::link(pty.slavePath(), config() + QStringLiteral("/ports/com1")))
            return false;
        QFile(home() + QStringLiteral("/a.txt")).open(QIODevice::WriteOnly);
        QSettings prefs(prefsFile(), QSettings::IniFormat);
        prefs.setValue(QStringLiteral("Startup/Enabled"), enabled);
        if (!directory.isEmpty())
            prefs.setValue(QStringLiteral("Startup/Directory"), directory);
        prefs.sync();
        return prefs.status() == QSettings::NoError;
    }

    // `without` adds capabilities the program must run without (beyond setting the clock).
    void start(std::initializer_list<int> without = {}, const QStringList &args = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), root.filePath(QStringLiteral("xdg")));
        env.insert(QStringLiteral("HOME"), home());
        env.insert(QStringLiteral("XDG_STATE_HOME"), root.filePath(QStringLiteral("state")));
        process.setProcessEnvironment(env);
        std::vector<int> dropped{CAP_SYS_TIME};
        dropped.insert(dropped.end(), without.begin(), without.end());
        process.setChildProcessModifier([dropped] {
            for (int c : dropped)
                hv::test::dropForProgram({c});
        });
        process.start(QStringLiteral(HORAVANE3), args);
    }

    QString stored(const QString &key) const
    {
        return QSettings(prefsFile(), QSettings::IniFormat)
            .value(QStringLiteral("Startup/") + key, QStringLiteral("(none)"))
            .toString();
    }

    ~Program()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
    }
};

// The feed's socket locks in the lock folder for a socket in the program's own folder: they are
// named after the socket's path.
QStringList socketLocks(const Program &p)
{
    const QString folder = QFileInfo(p.root.path()).fileName();
    return QDir(hv::link::lockFolder())
        .entryList({QStringLiteral("*") + folder + QStringLiteral("*")},
                   QDir::AllEntries | QDir::System | QDir::Hidden);
}

} // namespace

void TestSignals::signalClosesTheWindow_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<bool>("inBox"); // while a start-up warning box is open
    QTest::newRow("SIGTERM") << SIGTERM << false;
    QTest::newRow("SIGINT") << SIGINT << false;
    QTest::newRow("SIGHUP") << SIGHUP << false;
    QTest::newRow("SIGTERM during a start-up box") << SIGTERM << true;
}

void TestSignals::signalClosesTheWindow()
{
    QFETCH(int, signal);
    QFETCH(bool, inBox);
    Program p;
    // A stored switch that is neither 0 nor 1 brings a box after the port opened.
    QVERIFY2(p.prepare(inBox ? QStringLiteral("nan") : QStringLiteral("0")),
             qPrintable(p.pty.error()));
    p.start();
    QVERIFY2(p.process.waitForStarted(), qPrintable(p.process.errorString()));
    const qint64 pid = p.process.processId();
    QVERIFY(!hv::test::hasEffectiveCapability(pid, CAP_SYS_TIME));

    // Start-up ends by asking the clock for its settings; a box, open or not, holds it up
    // no more than it holds up the time display.
    QCOMPARE(p.pty.readFromMaster(3, 20000), QByteArrayLiteral("\x01\xFA\x85"));
    QCOMPARE(portLock(p.device()).holder, pid);

    QCOMPARE(::kill(static_cast<pid_t>(pid), signal), 0);
    QVERIFY2(p.process.waitForFinished(20000), "the program did not end");
    QCOMPARE(p.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.process.exitCode(), 0);

    // The port was closed and its lock went with it.
    QVERIFY2(!portLock(p.device()).exists, qPrintable(portLock(p.device()).file));
    QCOMPARE(p.stored(QStringLiteral("Orlixcomm")), QStringLiteral("1"));
    // Shutdown stored where the DST pickers were: a first run's home folder.
    QCOMPARE(p.stored(QStringLiteral("Directory")), QDir::cleanPath(p.home()));
    QCOMPARE(p.stored(QStringLiteral("Drive")), QStringLiteral("/"));
    QCOMPARE(p.stored(QStringLiteral("FileIndex")), QStringLiteral("-1"));
    if (inBox) {
        // The faulty value is left for the user to see; the box that said so, closed by the
        // signal, is on standard error.
        QCOMPARE(p.stored(QStringLiteral("Enabled")), QStringLiteral("nan"));
        const QString said = QString::fromLocal8Bit(p.process.readAllStandardError());
        QVERIFY2(said.contains(QStringLiteral("is neither 0 nor 1")), qPrintable(said));
    }
}

// The stored DST folder is gone (a stick unplugged): start-up shows the home folder and says so
// in a box. A stop signal then must not store the home folder over the user's place.
void TestSignals::signalDuringTheMissingFolderBoxKeepsTheStoredPlace()
{
    Program p;
    const QString stick = p.root.filePath(QStringLiteral("media/stick/dst"));
    QVERIFY2(p.prepare(QStringLiteral("0"), stick), qPrintable(p.pty.error()));
    p.start();
    QVERIFY2(p.process.waitForStarted(), qPrintable(p.process.errorString()));
    const qint64 pid = p.process.processId();
    QVERIFY(QTest::qWaitFor([&] { return portLock(p.device()).holder == pid; }, 20000));
    // The box comes right after the port opened and stays open (nobody clicks OK); start-up
    // goes on behind it to the read-device request.
    QCOMPARE(p.pty.readFromMaster(3, 20000), QByteArrayLiteral("\x01\xFA\x85"));

    QCOMPARE(::kill(static_cast<pid_t>(pid), SIGTERM), 0);
    QVERIFY2(p.process.waitForFinished(20000), "the program did not end");
    QCOMPARE(p.process.exitCode(), 0);
    // The box that was open is not lost: standard error has what it said.
    const QString said = QString::fromLocal8Bit(p.process.readAllStandardError());
    QVERIFY2(said.contains(QStringLiteral("is not available")), qPrintable(said));
    QCOMPARE(p.stored(QStringLiteral("Directory")), stick);
    QVERIFY2(!portLock(p.device()).exists, qPrintable(portLock(p.device()).file));
}

// Nothing can be saved: the box that says so is open when the signal comes. The program ends at
// once, closes the port and takes its lock with it.
void TestSignals::signalWithAnUnwritableConfigFolderEnds()
{
    Program p;
    QVERIFY2(p.prepare(QStringLiteral("0")), qPrintable(p.pty.error()));
    QFile::remove(p.prefsFile());
    QVERIFY(QFile::setPermissions(p.config(), QFile::ReadOwner | QFile::ExeOwner |
                                                  QFile::ReadGroup | QFile::ExeGroup));
    // Root writes anywhere unless it runs without overriding file permissions.
    p.start({CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER});
    QVERIFY2(p.process.waitForStarted(), qPrintable(p.process.errorString()));
    const qint64 pid = p.process.processId();
    QVERIFY(QTest::qWaitFor([&] { return portLock(p.device()).holder == pid; }, 20000));
    // The box stays open; start-up goes on behind it.
    QCOMPARE(p.pty.readFromMaster(3, 20000), QByteArrayLiteral("\x01\xFA\x85"));

    QElapsedTimer stopping;
    stopping.start();
    QCOMPARE(::kill(static_cast<pid_t>(pid), SIGTERM), 0);
    QVERIFY2(p.process.waitForFinished(5000), "the program did not end");
    qInfo("ended %lld ms after SIGTERM", static_cast<long long>(stopping.elapsed()));
    QCOMPARE(p.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.process.exitCode(), 0);
    QVERIFY2(!portLock(p.device()).exists, qPrintable(portLock(p.device()).file));
    // The box said why saving failed, in the system's words.
    const QString said = QString::fromLocal8Bit(p.process.readAllStandardError());
    QVERIFY2(said.contains(QStringLiteral("Could not save preferences")) &&
                 said.contains(QStringLiteral("Permission denied")),
             qPrintable(said));
    QFile::setPermissions(p.config(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void TestSignals::feedSignalDuringStartUpLeavesNoLock_data()
{
    QTest::addColumn<int>("afterMs"); // -1: the moment the port's lock file appears
    for (const int ms : {0, 10, 30, 60, 100, 150, 200, 300, 400})
        QTest::addRow("SIGINT %d ms after the start", ms) << ms;
    QTest::newRow("SIGINT as the port's lock appears") << -1;
}

// The feed makes two lock files as it starts, the port's and the socket's; a stop signal at
// any moment of start-up must leave neither behind.
void TestSignals::feedSignalDuringStartUpLeavesNoLock()
{
    QFETCH(int, afterMs);
    Program p;
    QVERIFY2(p.prepare(QStringLiteral("0")), qPrintable(p.pty.error()));
    const QString socket = p.root.filePath(QStringLiteral("chrony.sock"));
    p.start({}, {QStringLiteral("--feed-chrony"), QStringLiteral("--port"), QStringLiteral("1"),
                 QStringLiteral("--socket"), socket});
    QVERIFY2(p.process.waitForStarted(), qPrintable(p.process.errorString()));
    const qint64 pid = p.process.processId();
    if (afterMs >= 0) {
        QTest::qSleep(afterMs);
    } else {
        // Polled without a pause: the signal lands as close after the lock as it can.
        QElapsedTimer waited;
        waited.start();
        while (portLock(p.device()).holder != pid && waited.elapsed() < 20000) {
        }
        QCOMPARE(portLock(p.device()).holder, pid);
        QCOMPARE(socketLocks(p).size(), 1); // taken before the port
    }
    QCOMPARE(::kill(static_cast<pid_t>(pid), SIGINT), 0);
    QVERIFY2(p.process.waitForFinished(20000), "the feed did not end");

    // Before its handlers are in place the program dies of the signal; that is before it has
    // made any lock. Once a lock exists, the signal ends it in order.
    if (afterMs < 0 || p.process.exitStatus() == QProcess::NormalExit) {
        QCOMPARE(p.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.process.exitCode(), 0);
    }
    QVERIFY2(!portLock(p.device()).exists, qPrintable(portLock(p.device()).file));
    // The socket's lock is named after its path, which holds the test's own folder.
    const QStringList left =
        QDir(hv::link::lockFolder())
            .entryList(
                {QStringLiteral("*") + QFileInfo(p.root.path()).fileName() + QStringLiteral("*")},
                QDir::AllEntries | QDir::System | QDir::Hidden);
    QCOMPARE(left, QStringList());
}

QTEST_GUILESS_MAIN(TestSignals)
#include "test_signals.moc"
