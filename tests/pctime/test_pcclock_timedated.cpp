// SPDX-License-Identifier: MIT
#include "pctime/timedated.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>
#include <vector>

using namespace hv::pctime;
using std::chrono::milliseconds;
using std::chrono::steady_clock;
using std::chrono::system_clock;

namespace {

const QString Timedate = QStringLiteral("org.freedesktop.timedate1");
const QString TimedatePath = QStringLiteral("/org/freedesktop/timedate1");
const QString MockInterface = QStringLiteral("org.freedesktop.DBus.Mock");
const QString Python = QStringLiteral("/usr/bin/python3");
const QString PrivateBus = QStringLiteral("hv-test-private-bus");
const QString NoBus = QStringLiteral("hv-test-no-bus");
constexpr int StartupMs = 15000;

system_clock::time_point at(const QString &isoUtc)
{
    const QDateTime t = QDateTime::fromString(isoUtc, Qt::ISODateWithMs);
    Q_ASSERT(t.isValid() && t.timeSpec() == Qt::UTC);
    return system_clock::time_point(milliseconds(t.toMSecsSinceEpoch()));
}

QString iso(system_clock::time_point t)
{
    const auto ms = std::chrono::floor<milliseconds>(t.time_since_epoch()).count();
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs);
}

// Every case reads the PC's clock as 14:00:00.250 UTC. With `perReading` it moves on by that
// much each time it is read, as a real one does between two readings.
const steady_clock::time_point AsOf = steady_clock::time_point(std::chrono::seconds(5000));
ClockReadings readings(std::chrono::microseconds perReading = {})
{
    auto reads = std::make_shared<int>(0);
    return {[reads, perReading] {
                return at(QStringLiteral("2025-03-09T14:00:00.250Z")) + perReading * (*reads)++;
            },
            [] { return AsOf + milliseconds(1500); }};
}

// What the mock recorded of one SetTime call.
struct SetTimeCall
{
    qlonglong usec = 0;
    bool relative = false;
    bool interactive = false;
};

// Stands in for clock_settime: the tests run as root and must not move the machine's clock.
struct RecordingSetter
{
    std::vector<system_clock::time_point> calls;
    QString failure;

    RealtimeSetter setter()
    {
        return [this](system_clock::time_point utc) {
            calls.push_back(utc);
            return failure.isEmpty() ? hv::Status::success() : hv::Status::failure(failure);
        };
    }
};

QString raising(const QString &errorName, const QString &message)
{
    return QStringLiteral("raise dbus.exceptions.DBusException('%1', name='%2')")
        .arg(message, errorName);
}

// One step's outcome as the caller sees it: whether it came before stepBy returned, and how
// often it came at all.
struct StepOutcome
{
    int calls = 0;
    bool before = false; // given within stepBy
    hv::Status status;
};

// Starts a step and lets the event loop run until its outcome comes (or `within` passes, which
// fails the test that expected one).
StepOutcome stepAndWait(LinuxPcClock &clock, std::chrono::microseconds delta,
                        int within = StartupMs)
{
    auto seen = std::make_shared<StepOutcome>();
    bool returned = false;
    clock.stepBy(delta, [seen, &returned](const hv::Status &status) {
        ++seen->calls;
        seen->before = !returned;
        seen->status = status;
    });
    returned = true;
    static_cast<void>(QTest::qWaitFor([&] { return seen->calls > 0; }, within));
    return *seen;
}

} // namespace

// The Linux clock against python3-dbusmock's timedated on a private bus of the test's own.
class TestPcClockTimedated : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void timedatedAnswers_data();
    void timedatedAnswers();
    void withoutTimedated_data();
    void withoutTimedated();
    void busOpenedWhenTheFirstStepIsDue();
    void slowTimeService_data();
    void slowTimeService();
    void clockGoneBeforeTheAnswer();

private:
    bool startBus();
    void startMock();
    void stopMock();
    void setActivatable(bool activatable);
    void setTimeDoes(const QString &code);
    QDBusMessage mockCall(const QString &method, const QVariantList &args = {});
    QList<SetTimeCall> setTimeCalls();

    QString m_skip;
    QTemporaryDir m_dir;
    QString m_address;
    QProcess m_daemon;
    QProcess m_mock;
    QDBusConnection m_bus{QString()};
};

void TestPcClockTimedated::initTestCase()
{
    qputenv("TZ", "UTC0");
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty()) {
        m_skip = QStringLiteral("dbus-daemon is not installed (Debian package dbus)");
        return;
    }
    QProcess probe;
    probe.start(Python, {QStringLiteral("-c"), QStringLiteral("import dbusmock")});
    if (!probe.waitForFinished(StartupMs) || probe.exitStatus() != QProcess::NormalExit ||
        probe.exitCode() != 0) {
        m_skip = QStringLiteral("python3-dbusmock is not installed");
        return;
    }
    QVERIFY(m_dir.isValid());
    QVERIFY(startBus());
}

bool TestPcClockTimedated::startBus()
{
    // Our own configuration: a bus that shares nothing with the machine's, whose only
    // activatable service is the one setActivatable() writes.
    const QString services = m_dir.filePath(QStringLiteral("services"));
    QDir().mkpath(services);
    QFile config(m_dir.filePath(QStringLiteral("bus.conf")));
    if (!config.open(QIODevice::WriteOnly))
        return false;
    config.write(QStringLiteral(R"(<!DOCTYPE busconfig PUBLIC
 "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=%1</listen>
  <servicedir>%2</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)")
                     .arg(m_dir.path(), services)
                     .toUtf8());
    config.close();

    m_daemon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_daemon.start(QStringLiteral("dbus-daemon"),
                   {QStringLiteral("--config-file=") + config.fileName(),
                    QStringLiteral("--print-address"), QStringLiteral("--nofork")});
    while (!m_daemon.canReadLine()) {
        if (!m_daemon.waitForReadyRead(StartupMs)) {
            qWarning() << "dbus-daemon gave no address:" << m_daemon.errorString();
            return false;
        }
    }
    m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    m_bus = QDBusConnection::connectToBus(m_address, PrivateBus);
    if (!m_bus.isConnected()) {
        qWarning() << "cannot reach the private bus:" << m_bus.lastError().message();
        return false;
    }
    return true;
}

void TestPcClockTimedated::cleanupTestCase()
{
    stopMock();
    m_bus = QDBusConnection(QString());
    QDBusConnection::disconnectFromBus(PrivateBus);
    QDBusConnection::disconnectFromBus(NoBus);
    if (m_daemon.state() != QProcess::NotRunning) {
        m_daemon.terminate();
        m_daemon.waitForFinished(StartupMs);
    }
}

void TestPcClockTimedated::startMock()
{
    if (m_mock.state() == QProcess::Running)
        return;
    // The template asks for the system bus. Both addresses point at ours, so the machine's
    // buses are never touched whichever one it picks.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), m_address);
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
    m_mock.setProcessEnvironment(env);
    m_mock.setStandardOutputFile(QProcess::nullDevice());
    m_mock.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_mock.start(Python, {QStringLiteral("-m"), QStringLiteral("dbusmock"),
                          QStringLiteral("--template"), QStringLiteral("timedated")});
    QVERIFY2(m_mock.waitForStarted(StartupMs), qPrintable(m_mock.errorString()));
    QVERIFY2(QTest::qWaitFor(
                 [this] {
                     return m_mock.state() != QProcess::Running ||
                            m_bus.interface()->isServiceRegistered(Timedate).value();
                 },
                 StartupMs),
             "the mock did not claim org.freedesktop.timedate1 in time");
    QVERIFY2(m_mock.state() == QProcess::Running, "the mock exited; see its output above");
}

void TestPcClockTimedated::stopMock()
{
    if (m_mock.state() == QProcess::NotRunning)
        return;
    m_mock.terminate();
    QVERIFY(m_mock.waitForFinished(StartupMs));
    QVERIFY2(QTest::qWaitFor(
                 [this] { return !m_bus.interface()->isServiceRegistered(Timedate).value(); },
                 StartupMs),
             "org.freedesktop.timedate1 stayed on the bus after the mock ended");
}

// An activatable timedated that cannot start, as on a machine without systemd.
void TestPcClockTimedated::setActivatable(bool activatable)
{
    QFile file(m_dir.filePath(QStringLiteral("services/org.freedesktop.timedate1.service")));
    if (activatable) {
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("[D-BUS Service]\nName=%1\nExec=%2\n")
                       .arg(Timedate, QStandardPaths::findExecutable(QStringLiteral("false")))
                       .toUtf8());
        file.close();
    } else if (file.exists()) {
        QVERIFY(file.remove());
    }
    const QDBusMessage reload = m_bus.call(QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ReloadConfig")));
    QVERIFY2(reload.type() == QDBusMessage::ReplyMessage, qPrintable(reload.errorMessage()));
}

// SetTime's body in the mock from now on (empty: it succeeds at once), its calls forgotten.
void TestPcClockTimedated::setTimeDoes(const QString &code)
{
    QCOMPARE(mockCall(QStringLiteral("ClearCalls")).type(), QDBusMessage::ReplyMessage);
    const QDBusMessage added =
        mockCall(QStringLiteral("AddMethod"),
                 {Timedate, QStringLiteral("SetTime"), QStringLiteral("xbb"), QString(), code});
    QVERIFY2(added.type() == QDBusMessage::ReplyMessage, qPrintable(added.errorMessage()));
}

QDBusMessage TestPcClockTimedated::mockCall(const QString &method, const QVariantList &args)
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(Timedate, TimedatePath, MockInterface, method);
    call.setArguments(args);
    return m_bus.call(call, QDBus::Block, StartupMs);
}

QList<SetTimeCall> TestPcClockTimedated::setTimeCalls()
{
    QList<SetTimeCall> calls;
    const QDBusMessage reply =
        mockCall(QStringLiteral("GetMethodCalls"), {QStringLiteral("SetTime")});
    if (reply.type() != QDBusMessage::ReplyMessage) {
        qWarning() << "GetMethodCalls failed:" << reply.errorMessage();
        return calls;
    }
    // a(tav): a timestamp and the arguments of each call.
    const QDBusArgument log = reply.arguments().at(0).value<QDBusArgument>();
    log.beginArray();
    while (!log.atEnd()) {
        quint64 timestamp = 0;
        QVariantList args;
        log.beginStructure();
        log >> timestamp;
        log.beginArray();
        while (!log.atEnd()) {
            QDBusVariant arg;
            log >> arg;
            args.append(arg.variant());
        }
        log.endArray();
        log.endStructure();
        if (args.size() == 3)
            calls.append({args[0].toLongLong(), args[1].toBool(), args[2].toBool()});
        else
            qWarning() << "SetTime logged with" << args.size() << "arguments";
    }
    log.endArray();
    return calls;
}

void TestPcClockTimedated::timedatedAnswers_data()
{
    QTest::addColumn<qlonglong>("step");   // what the panel asks for
    QTest::addColumn<QString>("mockCode"); // SetTime's body in the mock; empty succeeds
    QTest::addColumn<bool>("sent");        // whether SetTime is called at all
    QTest::addColumn<QString>("failure");  // empty: success

    const qlonglong day = 86400LL * 1000000;
    QTest::newRow("forward") << 426250000LL << QString() << true << QString();
    QTest::newRow("back") << -58750000LL << QString() << true << QString();
    QTest::newRow("a year back, date and time in one step")
        << -365 * day - 1250LL << QString() << true << QString();
    // Nothing to move: no call, and a refusal is never heard.
    QTest::newRow("nothing to move: no call")
        << 0LL
        << raising(QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"),
                   QStringLiteral("Access denied"))
        << false << QString();
    QTest::newRow("automatic synchronisation on")
        << 426250000LL
        << raising(QStringLiteral("org.freedesktop.timedate1.AutomaticTimeSyncEnabled"),
                   QStringLiteral("Automatic time synchronization is enabled"))
        << true << "Setting the PC's clock failed: Automatic time synchronization is enabled";
    QTest::newRow("access denied")
        << 2 * day
        << raising(QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"),
                   QStringLiteral("Access denied"))
        << true << "Setting the PC's clock failed: Access denied";
    QTest::newRow("password prompt not possible")
        << 426250000LL
        << raising(QStringLiteral("org.freedesktop.DBus.Error.InteractiveAuthorizationRequired"),
                   QStringLiteral("Interactive authentication required."))
        << true << "Setting the PC's clock failed: Interactive authentication required.";
    QTest::newRow("invalid arguments")
        << 426250000LL
        << raising(QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"),
                   QStringLiteral("Requested to set invalid time"))
        << true << "Setting the PC's clock failed: Requested to set invalid time";
}

void TestPcClockTimedated::timedatedAnswers()
{
    QFETCH(qlonglong, step);
    QFETCH(QString, mockCode);
    QFETCH(bool, sent);
    QFETCH(QString, failure);
    if (!m_skip.isEmpty())
        QSKIP(qPrintable(m_skip));
    startMock();
    if (QTest::currentTestFailed())
        return;
    setTimeDoes(mockCode);
    if (QTest::currentTestFailed())
        return;

    RecordingSetter direct;
    int opened = 0;
    LinuxPcClock clock(
        [&] {
            ++opened;
            return m_bus;
        },
        direct.setter(), readings(std::chrono::microseconds(37)));
    const StepOutcome seen = stepAndWait(clock, std::chrono::microseconds(step));

    QCOMPARE(opened, sent ? 1 : 0);
    QCOMPARE(seen.calls, 1);
    // A call on the bus is answered from the event loop, never within stepBy.
    QCOMPARE(seen.before, !sent);
    QCOMPARE(seen.status.description(), failure);
    QCOMPARE(seen.status.ok(), failure.isEmpty());
    // A refusal by timedated is final: going round it would defeat polkit and NTP.
    QVERIFY(direct.calls.empty());
    const QList<SetTimeCall> calls = setTimeCalls();
    QCOMPARE(calls.size(), sent ? 1 : 0);
    if (sent) {
        QCOMPARE(calls[0].usec, step);
        QVERIFY2(calls[0].relative, "a password prompt would make an absolute time late");
        QVERIFY2(calls[0].interactive, "polkit must be allowed to ask for a password");
    }
}

void TestPcClockTimedated::withoutTimedated_data()
{
    QTest::addColumn<QString>("bus");     // "none", "unowned" or "unstartable"
    QTest::addColumn<QString>("refusal"); // what the direct setter fails with; empty: success
    QTest::addColumn<qlonglong>("step");
    QTest::addColumn<QString>("setTo");   // what the direct setter is asked for; empty: nothing
    QTest::addColumn<QString>("failure"); // empty: success

    QTest::newRow("no bus") << "none" << QString() << 426250000LL << "2025-03-09T14:07:06.500Z"
                            << QString();
    QTest::newRow("no bus, two days back")
        << "none" << QString() << -2 * 86400LL * 1000000 << "2025-03-07T14:00:00.250Z" << QString();
    QTest::newRow("nobody owns the name")
        << "unowned" << QString() << 426250000LL << "2025-03-09T14:07:06.500Z" << QString();
    QTest::newRow("service cannot be started")
        << "unstartable" << QString() << 426250000LL << "2025-03-09T14:07:06.500Z" << QString();
    QTest::newRow("direct setting refused")
        << "unowned"
        << "Operation not permitted" << 426250000LL << "2025-03-09T14:07:06.500Z"
        << "Setting the PC's clock failed: Operation not permitted";
}

void TestPcClockTimedated::withoutTimedated()
{
    QFETCH(QString, bus);
    QFETCH(QString, refusal);
    QFETCH(qlonglong, step);
    QFETCH(QString, setTo);
    QFETCH(QString, failure);

    QDBusConnection connection{QString()};
    if (bus == QLatin1String("none")) {
        connection = QDBusConnection::connectToBus(
            QStringLiteral("unix:path=%1").arg(m_dir.filePath(QStringLiteral("no-such-bus"))),
            NoBus);
        QVERIFY(!connection.isConnected());
    } else {
        if (!m_skip.isEmpty())
            QSKIP(qPrintable(m_skip));
        stopMock();
        setActivatable(bus == QLatin1String("unstartable"));
        if (QTest::currentTestFailed())
            return;
        connection = m_bus;
    }

    RecordingSetter direct;
    direct.failure = refusal;
    LinuxPcClock clock([connection] { return connection; }, direct.setter(), readings());
    const StepOutcome seen = stepAndWait(clock, std::chrono::microseconds(step));
    if (bus == QLatin1String("unstartable"))
        setActivatable(false);

    QCOMPARE(seen.calls, 1);
    QCOMPARE(seen.status.description(), failure);
    QCOMPARE(seen.status.ok(), failure.isEmpty());
    QCOMPARE(direct.calls.size(), setTo.isEmpty() ? 0u : 1u);
    if (!setTo.isEmpty())
        QCOMPARE(iso(direct.calls[0]), setTo);
}

// Start-up stays free of the bus: it is opened for the first step, once, and kept.
void TestPcClockTimedated::busOpenedWhenTheFirstStepIsDue()
{
    const QString nowhere =
        QStringLiteral("unix:path=%1").arg(m_dir.filePath(QStringLiteral("no-such-bus")));
    int opened = 0;
    RecordingSetter direct;
    LinuxPcClock clock(
        [&] {
            ++opened;
            return QDBusConnection::connectToBus(nowhere, NoBus);
        },
        direct.setter(), readings());
    QCOMPARE(opened, 0);
    QVERIFY(stepAndWait(clock, std::chrono::microseconds(0)).status.ok()); // nothing to move
    QCOMPARE(opened, 0);
    QVERIFY(stepAndWait(clock, std::chrono::microseconds(1500)).status.ok());
    QCOMPARE(opened, 1);
    QVERIFY(stepAndWait(clock, std::chrono::microseconds(-700)).status.ok());
    QCOMPARE(opened, 1);
    QCOMPARE(direct.calls.size(), 2u); // no bus: both went the direct way
}

void TestPcClockTimedated::slowTimeService_data()
{
    QTest::addColumn<QString>("sleeps");  // how long SetTime takes in the mock, in seconds
    QTest::addColumn<int>("timeoutMs");   // how long the clock waits for it
    QTest::addColumn<QString>("failure"); // empty: success

    QTest::newRow("answers after a while") << "1.5" << 20000 << QString();
    QTest::newRow("time runs out")
        << "3" << 400
        << "Setting the PC's clock failed: systemd-timedated did not answer within 0.4 s; the "
           "step counts as not made";
}

// A time service that takes its time: the caller's event loop runs on meanwhile (a timer keeps
// firing, counted, not timed), and the outcome comes once, from the loop.
void TestPcClockTimedated::slowTimeService()
{
    QFETCH(QString, sleeps);
    QFETCH(int, timeoutMs);
    QFETCH(QString, failure);
    if (!m_skip.isEmpty())
        QSKIP(qPrintable(m_skip));
    startMock();
    if (QTest::currentTestFailed())
        return;
    setTimeDoes(QStringLiteral("import time; time.sleep(%1)").arg(sleeps));
    if (QTest::currentTestFailed())
        return;

    RecordingSetter direct;
    LinuxPcClock clock([this] { return m_bus; }, direct.setter(), readings(),
                       std::chrono::milliseconds(timeoutMs));
    int ticks = 0;
    int ticksWhenAnswered = -1;
    QTimer timer;
    timer.setInterval(10);
    connect(&timer, &QTimer::timeout, this, [&] { ++ticks; });
    timer.start();
    auto seen = std::make_shared<StepOutcome>();
    clock.stepBy(std::chrono::microseconds(426250000), [&, seen](const hv::Status &status) {
        ++seen->calls;
        seen->status = status;
        ticksWhenAnswered = ticks;
    });
    QCOMPARE(seen->calls, 0); // nothing waited for it
    QVERIFY2(QTest::qWaitFor([&] { return seen->calls > 0; }, StartupMs + timeoutMs),
             "no outcome came");
    QVERIFY2(ticksWhenAnswered >= 10,
             qPrintable(QStringLiteral("the timer fired %1 times while the call was out")
                            .arg(ticksWhenAnswered)));
    QCOMPARE(seen->status.description(), failure);
    QCOMPARE(seen->status.ok(), failure.isEmpty());
    // Said once, and timedated is not gone round: it may still act on the call.
    QVERIFY(direct.calls.empty());
    const QList<SetTimeCall> calls = setTimeCalls(); // waits for the mock to be free again
    QCOMPARE(calls.size(), 1);
    QTest::qWait(0);
    QCOMPARE(seen->calls, 1);
}

// The panel closed with a step still out: its answer finds nobody, and harms nothing.
void TestPcClockTimedated::clockGoneBeforeTheAnswer()
{
    if (!m_skip.isEmpty())
        QSKIP(qPrintable(m_skip));
    startMock();
    if (QTest::currentTestFailed())
        return;
    setTimeDoes(QStringLiteral("import time; time.sleep(0.5)"));
    if (QTest::currentTestFailed())
        return;
    RecordingSetter direct;
    auto clock =
        std::make_unique<LinuxPcClock>([this] { return m_bus; }, direct.setter(), readings());
    int calls = 0;
    clock->stepBy(std::chrono::microseconds(1500), [&](const hv::Status &) { ++calls; });
    clock.reset();
    QCOMPARE(setTimeCalls().size(), 1); // the call went out, and has been answered by now
    QTest::qWait(0);
    QCOMPARE(calls, 0);
    QVERIFY(direct.calls.empty());
}

QTEST_GUILESS_MAIN(TestPcClockTimedated)
#include "test_pcclock_timedated.moc"
