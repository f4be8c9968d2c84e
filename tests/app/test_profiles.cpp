// SPDX-License-Identifier: MIT
#include "ptypair.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

const QByteArray ReadDevice("\x01\xFA\x85", 3);

// The program, run as a user runs it on a desk with two clocks: a config folder (and home) of
// the test's own, whose ports folder leads Com1 and Com2 to two pseudo-terminals.
class Desk
{
public:
    Desk()
    {
        const QString ports = m_config.filePath(QStringLiteral("HV7PANEL/ports"));
        QDir().mkpath(ports);
        QFile::link(clockA.slavePath(), ports + QStringLiteral("/com1"));
        QFile::link(clockB.slavePath(), ports + QStringLiteral("/com2"));
    }
    ~Desk()
    {
        for (auto &p : m_runs) {
            p->kill();
            p->waitForFinished(5000);
        }
    }

    QProcess &run(const QStringList &args)
    {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_config.path());
        env.insert(QStringLiteral("XDG_STATE_HOME"), m_config.filePath(QStringLiteral("state")));
        env.insert(QStringLiteral("HOME"), m_config.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p->setProcessEnvironment(env);
        p->start(QStringLiteral(HORAVANE3), args);
        m_runs.push_back(std::move(p));
        return *m_runs.back();
    }
    // Ends a run as the desktop does when its window is closed by a signal: it stores what it
    // keeps and lets go of its port and lock.
    static int stop(QProcess &p)
    {
        p.terminate();
        if (!p.waitForFinished(10000))
            return -1;
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }
    QString file(const QString &name) const
    {
        return m_config.filePath(QStringLiteral("HV7PANEL/") + name);
    }
    QString storedPort(const QString &preferences) const
    {
        return QSettings(file(preferences), QSettings::IniFormat)
            .value(QStringLiteral("Startup/Orlixcomm"))
            .toString();
    }
    QString path(const QString &name) const { return m_config.filePath(name); }

    hv::test::PtyPair clockA;
    hv::test::PtyPair clockB;

private:
    QTemporaryDir m_config;
    std::vector<std::unique_ptr<QProcess>> m_runs;
};

// Standard error of a run once it holds `text`; what it holds by then when the time runs out.
QString waitForError(QProcess &p, const QString &text, int timeoutMs = 10000)
{
    QString said;
    (void)QTest::qWaitFor(
        [&] {
            p.waitForReadyRead(50);
            said += QString::fromLocal8Bit(p.readAllStandardError());
            return said.contains(text) || p.state() == QProcess::NotRunning;
        },
        timeoutMs);
    return said + QString::fromLocal8Bit(p.readAllStandardError());
}

} // namespace

// Two clocks on one desk: a panel per profile, each keeping its own port; one panel per profile;
// the headless feed reading its profile.
class TestProfiles : public QObject
{
    Q_OBJECT
private slots:
    void twoProfilesSideBySideEachKeepsItsPort();
    void feedReadsItsProfile();
};

void TestProfiles::twoProfilesSideBySideEachKeepsItsPort()
{
    Desk desk;
    QVERIFY2(desk.clockA.isValid(), qPrintable(desk.clockA.error()));
    QVERIFY2(desk.clockB.isValid(), qPrintable(desk.clockB.error()));

    // First run of each: the port is given.
    QProcess &a = desk.run({"--profile", "A", "--port", "1"});
    QProcess &b = desk.run({"--profile", "B", "--port", "2"});
    QCOMPARE(desk.clockA.readFromMaster(3, 10000), ReadDevice);
    QCOMPARE(desk.clockB.readFromMaster(3, 10000), ReadDevice);

    // The same profile twice: the second says which process has it, and brings up no panel.
    QProcess &again = desk.run({"--profile", "A"});
    const QString said = waitForError(again, QStringLiteral("one panel per profile"));
    QVERIFY2(said.contains(QStringLiteral("Profile A is open already in process %1 (horavane3)")
                               .arg(a.processId())),
             qPrintable(said));
    QCOMPARE(again.state(), QProcess::Running); // its box is up
    QCOMPARE(Desk::stop(again), 1);
    QCOMPARE(desk.clockA.readFromMaster(3, 500), QByteArray());

    QCOMPARE(Desk::stop(a), 0);
    QCOMPARE(Desk::stop(b), 0);
    QCOMPARE(desk.storedPort(QStringLiteral("HV7PANEL-A.conf")), QStringLiteral("1"));
    QCOMPARE(desk.storedPort(QStringLiteral("HV7PANEL-B.conf")), QStringLiteral("2"));
    // The default profile is left alone, and no lock outlives its panel.
    QVERIFY(!QFile::exists(desk.file(QStringLiteral("HV7PANEL.conf"))));
    QVERIFY(!QFile::exists(desk.file(QStringLiteral("HV7PANEL-A.lock"))));
    QVERIFY(!QFile::exists(desk.file(QStringLiteral("HV7PANEL-B.lock"))));

    // Next time each opens its own port by itself, B first this time.
    QProcess &b2 = desk.run({"--profile", "B"});
    QCOMPARE(desk.clockB.readFromMaster(3, 10000), ReadDevice);
    QProcess &a2 = desk.run({"--profile", "A"});
    QCOMPARE(desk.clockA.readFromMaster(3, 10000), ReadDevice);
    QCOMPARE(Desk::stop(a2), 0);
    QCOMPARE(Desk::stop(b2), 0);
    QCOMPARE(desk.storedPort(QStringLiteral("HV7PANEL-A.conf")), QStringLiteral("1"));
    QCOMPARE(desk.storedPort(QStringLiteral("HV7PANEL-B.conf")), QStringLiteral("2"));
}

void TestProfiles::feedReadsItsProfile()
{
    Desk desk;
    QVERIFY2(desk.clockB.isValid(), qPrintable(desk.clockB.error()));
    const QString socket = desk.path(QStringLiteral("b.sock"));
    {
        QSettings b(desk.file(QStringLiteral("HV7PANEL-B.conf")), QSettings::IniFormat);
        b.setValue(QStringLiteral("Startup/Orlixcomm"), QStringLiteral("2"));
        b.setValue(QStringLiteral("PcClock/Socket"), socket);
    }
    QProcess &feed = desk.run({"--feed-chrony", "--profile", "B"});
    const QString said = waitForError(feed, QStringLiteral("feeding chrony"));
    QVERIFY2(said.contains(QStringLiteral("horavane3: Com2 (%1): open; feeding chrony at %2")
                               .arg(desk.file(QStringLiteral("ports/com2")), socket)),
             qPrintable(said));
    QCOMPARE(Desk::stop(feed), 0);
}

QTEST_GUILESS_MAIN(TestProfiles)
#include "test_profiles.moc"
