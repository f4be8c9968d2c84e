// SPDX-License-Identifier: MIT
#include "link/readerpriority.h"
#include "link/rtkit.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusServer>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <future>

using hv::link::ReaderPriority;
using hv::link::SchedulerCalls;

namespace {

constexpr long long Tid = 4242;

// rtkit as the desktop runs it, on a peer-to-peer connection of the test's own: its limits,
// and each request recorded and granted, or refused.
class FakeRtkit : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.RealtimeKit1")
    Q_PROPERTY(int MaxRealtimePriority MEMBER maxPriority)
    Q_PROPERTY(qlonglong RTTimeUSecMax MEMBER rtTimeMax)
public:
    int maxPriority = 20;
    qlonglong rtTimeMax = 200000;
    QString refusal;
    QList<QPair<qulonglong, uint>> requests;

public slots:
    void MakeThreadRealtime(qulonglong thread, uint priority)
    {
        requests.append({thread, priority});
        if (!refusal.isEmpty())
            sendErrorReply(QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"), refusal);
    }
};

} // namespace

// Who may raise the line reader's thread to SCHED_FIFO: the program itself, or rtkit for it.
class TestReaderPriority : public QObject
{
    Q_OBJECT
private slots:
    void directly_data();
    void directly();
    void throughRtkit_data();
    void throughRtkit();
};

void TestReaderPriority::directly_data()
{
    QTest::addColumn<bool>("capSysNice");
    QTest::addColumn<int>("rtprioLimit");
    QTest::addColumn<int>("otherError"); // what the kernel answers instead of EPERM, or 0
    QTest::addColumn<QList<int>>("tried");
    QTest::addColumn<QString>("text");

    QTest::newRow("CAP_SYS_NICE: level 10")
        << true << 0 << 0 << QList<int>{10} << "real-time, SCHED_FIFO 10 (allowed to this program)";
    QTest::newRow("RLIMIT_RTPRIO 50: level 10")
        << false << 50 << 0 << QList<int>{10}
        << "real-time, SCHED_FIFO 10 (allowed to this program)";
    // A unit's LimitRTPRIO=5: the most it allows.
    QTest::newRow("RLIMIT_RTPRIO 5: level 5")
        << false << 5 << 0 << QList<int>{10, 5}
        << "real-time, SCHED_FIFO 5 (allowed to this program)";
    QTest::newRow("neither: normal")
        << false << 0 << 0 << QList<int>{10}
        << "normal: this program may not set real-time priority itself (no CAP_SYS_NICE, "
           "RLIMIT_RTPRIO 0)";
    QTest::newRow("a kernel without real-time scheduling")
        << true << 0 << ENOSYS << QList<int>{10}
        << "normal: real-time priority could not be set: Function not implemented";
}

void TestReaderPriority::directly()
{
    QFETCH(bool, capSysNice);
    QFETCH(int, rtprioLimit);
    QFETCH(int, otherError);
    QFETCH(QList<int>, tried);
    QFETCH(QString, text);

    QList<int> levels;
    SchedulerCalls calls;
    calls.setFifo = [&](long long tid, int level) {
        if (tid != Tid)
            return ESRCH;
        levels.append(level);
        if (otherError)
            return otherError;
        return capSysNice || level <= rtprioLimit ? 0 : EPERM;
    };
    calls.rtprioLimit = [&] { return static_cast<long long>(rtprioLimit); };
    calls.limitRtTime = [](long long) { return EPERM; };

    const ReaderPriority p = hv::link::makeRealtimeDirectly(Tid, calls);
    QCOMPARE(levels, tried);
    QCOMPARE(p.text(), text);
    QCOMPARE(p.realtime(), text.startsWith(QLatin1String("real-time")));
}

void TestReaderPriority::throughRtkit_data()
{
    QTest::addColumn<bool>("running");
    QTest::addColumn<int>("maxPriority");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<int>("capError");   // what capping RLIMIT_RTTIME answers
    QTest::addColumn<int>("askedLevel"); // 0: not asked
    QTest::addColumn<QString>("text");

    const QString none;
    QTest::newRow("grants level 10, the CPU time capped first")
        << true << 20 << none << 0 << 10 << "real-time, SCHED_FIFO 10 (granted by rtkit)";
    QTest::newRow("grants at most its maximum")
        << true << 5 << none << 0 << 5 << "real-time, SCHED_FIFO 5 (granted by rtkit)";
    QTest::newRow("refuses (polkit: no active session)")
        << true << 20 << "Operation not permitted" << 0 << 10
        << "normal: rtkit refused real-time priority (Operation not permitted)";
    QTest::newRow("grants nothing")
        << true << 0 << none << 0 << 0 << "normal: rtkit grants no real-time priority here";
    QTest::newRow("the cap cannot be set: not asked")
        << true << 20 << none << EPERM << 0
        << "normal: could not cap the real-time CPU time as rtkit demands: Operation not "
           "permitted";
    QTest::newRow("not running") << false << 20 << none << 0 << 0
                                 << "normal: rtkit is not running on this machine";
}

void TestReaderPriority::throughRtkit()
{
    QFETCH(bool, running);
    QFETCH(int, maxPriority);
    QFETCH(QString, refusal);
    QFETCH(int, capError);
    QFETCH(int, askedLevel);
    QFETCH(QString, text);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QDBusServer server(QStringLiteral("unix:dir=") + dir.path());
    QVERIFY2(server.isConnected(), qPrintable(server.lastError().message()));
    FakeRtkit rtkit;
    rtkit.maxPriority = maxPriority;
    rtkit.refusal = refusal;
    connect(&server, &QDBusServer::newConnection, this, [&](const QDBusConnection &peer) {
        if (running)
            QDBusConnection(peer).registerObject(
                QStringLiteral("/org/freedesktop/RealtimeKit1"), &rtkit,
                QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties);
    });
    const QString name = QString::fromLatin1(QTest::currentDataTag());
    const QDBusConnection bus = QDBusConnection::connectToPeer(server.address(), name);
    QVERIFY2(bus.isConnected(), qPrintable(bus.lastError().message()));

    QList<long long> caps;
    SchedulerCalls calls;
    calls.setFifo = [](long long, int) { return EPERM; };
    calls.rtprioLimit = [] { return 0LL; };
    calls.limitRtTime = [&](long long usec) {
        caps.append(usec);
        return capError;
    };
    // Blocking, as on the link's own thread; the fake answers from this one.
    auto asked =
        std::async(std::launch::async, [&] { return hv::link::askRtkit(Tid, bus, calls); });
    QTRY_VERIFY(asked.wait_for(std::chrono::seconds(0)) == std::future_status::ready);
    const ReaderPriority p = asked.get();
    QDBusConnection::disconnectFromPeer(name);

    QCOMPARE(p.text(), text);
    if (askedLevel > 0) {
        QCOMPARE(rtkit.requests, (QList<QPair<qulonglong, uint>>{{Tid, uint(askedLevel)}}));
        // rtkit serves only a process that caps a real-time thread's CPU time at its limit.
        QCOMPARE(caps, QList<long long>{200000});
    } else {
        QVERIFY(rtkit.requests.isEmpty());
    }
}

QTEST_GUILESS_MAIN(TestReaderPriority)
#include "test_readerpriority.moc"
