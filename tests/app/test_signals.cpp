// SPDX-License-Identifier: MIT
#include "capabilities.h"
#include "link/portlock.h"
#include "ptypair.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <linux/capability.h>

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

    bool prepare(const QString &enabled)
    {
        if (!root.isValid() || !pty.isValid() ||
            !QDir().mkpath(config() + QStringLiteral("/ports")) || !QDir().mkpath(home()) ||
            !QFile::link(pty.slavePath(), config() + QStringLiteral("/ports/com1")))
            return false;
        QFile(home() + QStringLiteral("/a.txt")).open(QIODevice::WriteOnly);
        QSettings prefs(prefsFile(), QSettings::IniFormat);
        prefs.setValue(QStringLiteral("Startup/Enabled"), enabled);
        prefs.sync();
        return prefs.status() == QSettings::NoError;
    }

    void start()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), root.filePath(QStringLiteral("xdg")));
        env.insert(QStringLiteral("HOME"), home());
        process.setProcessEnvironment(env);
        process.setChildProcessModifier([] { hv::test::dropForProgram({CAP_SYS_TIME}); });
        process.start(QStringLiteral(HORAVANE3), {});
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

} // namespace

void TestSignals::signalClosesTheWindow_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<bool>("inBox"); // while a start-up warning box waits for OK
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
    // A stored switch that is neither 0 nor 1 stops start-up at a box after the port opened.
    QVERIFY2(p.prepare(inBox ? QStringLiteral("nan") : QStringLiteral("0")),
             qPrintable(p.pty.error()));
    p.start();
    QVERIFY2(p.process.waitForStarted(), qPrintable(p.process.errorString()));
    const qint64 pid = p.process.processId();
    QVERIFY(!hv::test::hasEffectiveCapability(pid, CAP_SYS_TIME));

    if (inBox) {
        // The port opens (its lock names the program), then start-up waits at the box.
        QVERIFY(QTest::qWaitFor([&] { return portLock(p.device()).holder == pid; }, 20000));
    } else {
        // Start-up ends by asking the clock for its settings.
        QCOMPARE(p.pty.readFromMaster(3, 20000), QByteArrayLiteral("\x01\xFA\x85"));
        QCOMPARE(portLock(p.device()).holder, pid);
    }

    QCOMPARE(::kill(static_cast<pid_t>(pid), signal), 0);
    QVERIFY2(p.process.waitForFinished(20000), "the program did not end");
    QCOMPARE(p.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.process.exitCode(), 0);

    // The port was closed and its lock went with it.
    QVERIFY2(!portLock(p.device()).exists, qPrintable(portLock(p.device()).file));
    QCOMPARE(p.stored(QStringLiteral("Orlixcomm")), QStringLiteral("1"));
    if (inBox) {
        // Closed before the pickers were pointed anywhere: nothing empty was stored.
        QCOMPARE(p.stored(QStringLiteral("Directory")), QStringLiteral("(none)"));
        QCOMPARE(p.stored(QStringLiteral("Enabled")), QStringLiteral("nan"));
    } else {
        // Shutdown stored where the DST pickers were: a first run's home folder.
        QCOMPARE(p.stored(QStringLiteral("Directory")), QDir::cleanPath(p.home()));
        QCOMPARE(p.stored(QStringLiteral("Drive")), QStringLiteral("/"));
        QCOMPARE(p.stored(QStringLiteral("FileIndex")), QStringLiteral("-1"));
    }
}

QTEST_GUILESS_MAIN(TestSignals)
#include "test_signals.moc"
