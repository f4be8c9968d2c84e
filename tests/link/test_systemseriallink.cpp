// SPDX-License-Identifier: MIT
#include "eventloop.h"
#include "link/portlock.h"
#include "link/systemseriallink.h"
#include "nonregularfile.h"
#include "ptypair.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSerialPort>
#include <QSignalSpy>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

#ifdef Q_OS_LINUX
#include "capabilities.h"

#include <linux/capability.h>
#include <sched.h>
#include <sys/resource.h>
#endif

using hv::link::Instant;
using hv::link::portLock;
using hv::link::ReadStamp;
using hv::link::SystemSerialLink;
using hv::test::NonRegularFile;
using hv::test::PtyPair;

namespace {

constexpr int Port = 3;

QByteArray everyByteValue()
{
    QByteArray bytes;
    for (int value = 0; value < 256; ++value)
        bytes.append(static_cast<char>(value));
    return bytes;
}

QByteArray randomBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(42);
    for (char &byte : bytes)
        byte = static_cast<char>(generator.bounded(256));
    return bytes;
}

// Open descriptors of this process on the terminal device `rdev`; by device number, because
// the slave's node vanishes from /dev/pts when its master closes.
int descriptorsOn(dev_t rdev)
{
    int count = 0;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString &name : fds.entryList(QDir::NoDotAndDotDot | QDir::System | QDir::Files)) {
        struct stat info = {};
        if (::fstat(name.toInt(), &info) == 0 && S_ISCHR(info.st_mode) && info.st_rdev == rdev)
            ++count;
    }
    return count;
}

// The program name the system gives a process, as a lock's holder is named by.
QString programName(qint64 pid)
{
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    return comm.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(comm.readAll().trimmed())
                                          : QString();
}

dev_t deviceNumber(const QString &path)
{
    struct stat info = {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_rdev : dev_t(0);
}

// The link's reader thread, by the name it gives itself; 0 when there is none.
pid_t readerThread()
{
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(tid + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "horavane-reader")
            return static_cast<pid_t>(tid.toInt());
    }
    return 0;
}

// Waits until thread `tid` sleeps.
bool waitUntilAsleep(pid_t tid)
{
    QFile stat(QStringLiteral("/proc/self/task/%1/stat").arg(tid));
    const QDeadlineTimer deadline(5000);
    while (!deadline.hasExpired()) {
        if (!stat.open(QIODevice::ReadOnly))
            return false;
        const QByteArray line = stat.readAll();
        stat.close();
        // "tid (name) S ...": the state follows the name, which may hold anything.
        const qsizetype close = line.lastIndexOf(')');
        if (close >= 0 && line.mid(close + 2, 1) == "S")
            return true;
        ::usleep(100);
    }
    return false;
}

// The bytes thread `tid` has read so far, through any descriptor.
qint64 bytesRead(pid_t tid)
{
    QFile io(QStringLiteral("/proc/self/task/%1/io").arg(tid));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : io.readAll().split('\n'))
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    return -1;
}

// Waits, without running the event loop, until the reader thread `tid` has read `count` more
// bytes than `before`, and sleeps again: past their stamp and their hand-over, back in poll.
bool readerHasRead(pid_t tid, qint64 before, qint64 count)
{
    const QDeadlineTimer deadline(5000);
    while (bytesRead(tid) < before + count) {
        if (deadline.hasExpired())
            return false;
        ::usleep(100);
    }
    return waitUntilAsleep(tid);
}

// Counts socket notifications that reach the link's own objects.
class NotificationCounter : public QObject
{
public:
    explicit NotificationCounter(const QObject *watched)
        : m_watched(watched)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~NotificationCounter() override { QCoreApplication::instance()->removeEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *receiver, QEvent *event) override
    {
        if (event->type() == QEvent::SockAct) {
            for (const QObject *o = receiver; o; o = o->parent())
                if (o == m_watched)
                    ++count;
        }
        return false;
    }

private:
    const QObject *m_watched;
};

} // namespace

// The QSerialPort link against a pseudo-terminal standing in for the clock.
class TestSystemSerialLink : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void sendsEveryByteUnchanged_data();
    void sendsEveryByteUnchanged();
    void receivesEveryByteUnchanged_data();
    void receivesEveryByteUnchanged();
    void readsAreStampedOnTheReadersThread();
    void readerPriorityIsWhatItsThreadGot_data();
    void readerPriorityIsWhatItsThreadGot();
    void closeDoesNotWaitForRtkit();
    void largeWriteArrivesWholeWithoutWaiting();
    void openFailureNamesPortAndDevice_data();
    void openFailureNamesPortAndDevice();
    void whatIsNoSerialPortIsRefused_data();
    void whatIsNoSerialPortIsRefused();
    void openTwiceFails();
    void lineIs9600EightNoneOneWithoutFlowControl();
    void portNumberHeldWhileOpen();
    void entryOpenedThroughIsKept_data();
    void entryOpenedThroughIsKept();
    void closedPortRefuses_data();
    void closedPortRefuses();
    void discardInputDropsWaitingBytes();
    void peerGoneLosesLineOnceAndReopens();
    void bytesAnotherReaderTookAreNoLoss();
    void lockIsNamedAfterTheDevice();
    void secondPanelIsToldThePortIsInUse();
    void lockOfAnotherProgram_data();
    void lockOfAnotherProgram();
    void programHoldingTheDeviceIsNamed_data();
    void programHoldingTheDeviceIsNamed();
    void holderGoneSinceTheLookAheadRefusesNothing();
    void permissionErrorNamesTheGroup();

private:
    QByteArray received() const;
    bool pointPortAt(const QString &device);

    std::unique_ptr<QTemporaryDir> m_ports;
    std::unique_ptr<PtyPair> m_pty;
    std::unique_ptr<SystemSerialLink> m_link;
    std::unique_ptr<QSignalSpy> m_received;
    std::unique_ptr<QSignalSpy> m_lost;
};

void TestSystemSerialLink::init()
{
    m_ports = std::make_unique<QTemporaryDir>();
    QVERIFY(m_ports->isValid());
    m_pty = std::make_unique<PtyPair>();
    QVERIFY2(m_pty->isValid(), qPrintable(m_pty->error()));
    QVERIFY(pointPortAt(m_pty->slavePath()));
    m_link = std::make_unique<SystemSerialLink>(m_ports->path());
    m_link->setPortNumber(Port);
    // Never the machine's own rtkit.
    m_link->setRtkitBus([] { return QDBusConnection(QStringLiteral("hv-test-no-bus")); });
    m_received = std::make_unique<QSignalSpy>(m_link.get(), &SystemSerialLink::received);
    m_lost = std::make_unique<QSignalSpy>(m_link.get(), &SystemSerialLink::lost);
}

void TestSystemSerialLink::cleanup()
{
    m_lost.reset();
    m_received.reset();
    m_link.reset();
    m_pty.reset();
    m_ports.reset();
}

QByteArray TestSystemSerialLink::received() const
{
    QByteArray all;
    for (const QList<QVariant> &emission : *m_received)
        all += emission.at(0).toByteArray();
    return all;
}

bool TestSystemSerialLink::pointPortAt(const QString &device)
{
    const QString entry = m_ports->filePath(QStringLiteral("com%1").arg(Port));
    QFile::remove(entry);
    return QFile::link(device, entry);
}

void TestSystemSerialLink::sendsEveryByteUnchanged_data()
{
    QTest::addColumn<bool>("onePerWrite");
    QTest::newRow("one write") << false;
    QTest::newRow("one write per byte keeps order") << true;
}

void TestSystemSerialLink::sendsEveryByteUnchanged()
{
    QFETCH(bool, onePerWrite);
    QVERIFY(m_link->open().ok());

    const QByteArray bytes = everyByteValue();
    if (onePerWrite) {
        for (char byte : bytes)
            QVERIFY(m_link->write(QByteArray(1, byte)).ok());
    } else {
        QVERIFY(m_link->write(bytes).ok());
    }
    QCOMPARE(m_pty->readFromMaster(bytes.size()), bytes);
}

void TestSystemSerialLink::receivesEveryByteUnchanged_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("all 256 values, flow control bytes included") << everyByteValue();
    // More than the 1024-byte read buffer: the rest must wait in the driver, not be dropped.
    QTest::newRow("a burst beyond the read buffer") << randomBytes(20000);
}

void TestSystemSerialLink::receivesEveryByteUnchanged()
{
    QFETCH(QByteArray, bytes);
    QVERIFY(m_link->open().ok());

    QVERIFY(m_pty->writeToMaster(bytes));
    QTRY_COMPARE(received().size(), bytes.size());
    QCOMPARE(received(), bytes);
    for (const QList<QVariant> &emission : *m_received)
        QVERIFY(!emission.at(0).toByteArray().isEmpty());
}

// A frame in two reads, 5 bytes then 9: each read is stamped on both clocks by the reader's
// thread when it returns, and handed over with its bytes once the event loop runs.
void TestSystemSerialLink::readsAreStampedOnTheReadersThread()
{
    QVERIFY(m_link->open().ok());
    const pid_t reader = readerThread();
    QVERIFY(reader != 0);
    QVERIFY(reader != ::gettid());

    const QList<QByteArray> chunks{QByteArrayLiteral("\xFF\x00\x00\x00\x00"),
                                   QByteArrayLiteral("\x00\x05\x10\x0C\x1A\x0E\x07\x09\xFE")};
    QList<Instant> written;
    for (const QByteArray &chunk : chunks) {
        written.append(Instant::now());
        const qint64 before = bytesRead(reader);
        QVERIFY(m_pty->writeToMaster(chunk));
        QVERIFY(readerHasRead(reader, before, chunk.size()));
    }
    written.append(Instant::now());
    QCOMPARE(m_received->count(), 0); // nothing before the event loop runs

    QTRY_COMPARE(m_received->count(), chunks.size());
    for (int i = 0; i < chunks.size(); ++i) {
        QCOMPARE(m_received->at(i).at(0).toByteArray(), chunks[i]);
        const ReadStamp stamp = m_received->at(i).at(1).value<ReadStamp>();
        // After its bytes were written and before the next were: not when the event loop
        // got round to them.
        QVERIFY(written[i].monotonic <= stamp.returned.monotonic);
        QVERIFY(stamp.returned.monotonic <= written[i + 1].monotonic);
        QVERIFY(written[i].realtime <= stamp.returned.realtime);
        QVERIFY(stamp.returned.realtime <= written[i + 1].realtime);
        // 9600 8N1, as the port is set.
        QCOMPARE(stamp.byteTime.count(), 1041667);
    }
}

void TestSystemSerialLink::readerPriorityIsWhatItsThreadGot_data()
{
    QTest::addColumn<bool>("mayRaise");
    QTest::newRow("allowed to the program: real-time") << true;
    QTest::newRow("not allowed, no rtkit: normal, and the line works") << false;
}

void TestSystemSerialLink::readerPriorityIsWhatItsThreadGot()
{
#ifdef Q_OS_LINUX
    QFETCH(bool, mayRaise);
    if (mayRaise && !hv::test::hasEffectiveCapability(::getpid(), CAP_SYS_NICE))
        QSKIP("needs CAP_SYS_NICE, as root has it (the suite runs as root in CI)");
    // Neither row may lean on a limit the machine happens to give.
    rlimit saved{};
    QCOMPARE(::getrlimit(RLIMIT_RTPRIO, &saved), 0);
    const rlimit none{0, saved.rlim_max};
    QCOMPARE(::setrlimit(RLIMIT_RTPRIO, &none), 0);
    const auto restore = qScopeGuard([&] { ::setrlimit(RLIMIT_RTPRIO, &saved); });
    std::optional<hv::test::WithoutCapabilities> plain;
    if (!mayRaise)
        plain.emplace(std::initializer_list<int>{CAP_SYS_NICE});

    m_link->setRtkitAsk(SystemSerialLink::RtkitAsk::AtOpen);
    QSignalSpy changed(m_link.get(), &SystemSerialLink::readerPriorityChanged);
    QVERIFY(m_link->open().ok());
    plain.reset();
    QCOMPARE(changed.count(), 1);

    const pid_t reader = readerThread();
    QVERIFY(reader != 0);
    sched_param param{};
    QCOMPARE(::sched_getparam(reader, &param), 0);
    const int policy = ::sched_getscheduler(reader) & ~SCHED_RESET_ON_FORK;
    if (mayRaise) {
        QCOMPARE(policy, SCHED_FIFO);
        QCOMPARE(param.sched_priority, 10);
        QCOMPARE(m_link->readerPriority(),
                 QStringLiteral("real-time, SCHED_FIFO 10 (allowed to this program)"));
    } else {
        QCOMPARE(policy, SCHED_OTHER);
        QCOMPARE(
            m_link->readerPriority(),
            QStringLiteral("normal: this program may not set real-time priority itself (no "
                           "CAP_SYS_NICE, RLIMIT_RTPRIO 0); no system bus to ask rtkit on (Not "
                           "connected to D-Bus server)"));
    }
    // Only the reader: the window's thread is as it was.
    QCOMPARE(::sched_getscheduler(0) & ~SCHED_RESET_ON_FORK, SCHED_OTHER);

    QVERIFY(m_pty->writeToMaster(QByteArrayLiteral("\x01\xFA\x85")));
    QTRY_COMPARE(received(), QByteArrayLiteral("\x01\xFA\x85"));
    m_link->close();
    QCOMPARE(m_link->readerPriority(), QString());
    QCOMPARE(changed.count(), 2);
#else
    QSKIP("SCHED_FIFO is Linux's");
#endif
}

// rtkit takes its time to answer (here: the bus to it cannot even be opened until the test
// says so). Closing the port, which the window does when the user picks another, goes on at
// once; the late answer finds its session over, and the next session asks again.
void TestSystemSerialLink::closeDoesNotWaitForRtkit()
{
#ifdef Q_OS_LINUX
    // The reader must be unable to raise itself, or rtkit is never asked.
    rlimit saved{};
    QCOMPARE(::getrlimit(RLIMIT_RTPRIO, &saved), 0);
    const rlimit none{0, saved.rlim_max};
    QCOMPARE(::setrlimit(RLIMIT_RTPRIO, &none), 0);
    const auto restore = qScopeGuard([&] { ::setrlimit(RLIMIT_RTPRIO, &saved); });

    auto gate = std::make_shared<std::promise<void>>();
    const std::shared_future<void> open = gate->get_future().share();
    auto asked = std::make_shared<std::atomic<int>>(0);
    m_link->setRtkitBus([open, asked] {
        ++*asked;
        open.wait();
        return QDBusConnection(QStringLiteral("hv-test-no-bus"));
    });
    // Should close() wait after all, this lets it end instead of hanging the suite.
    std::atomic<bool> closed{false};
    std::atomic<bool> rescued{false};
    std::thread watchdog([&] {
        const QDeadlineTimer deadline(30000);
        while (!closed && !deadline.hasExpired())
            std::this_thread::yield();
        if (!closed) {
            rescued = true;
            gate->set_value();
        }
    });
    const auto stopWatchdog = qScopeGuard([&] {
        closed = true;
        watchdog.join();
    });

    {
        const hv::test::WithoutCapabilities plain{CAP_SYS_NICE};
        QVERIFY(m_link->open().ok());
    }
    QCOMPARE(m_link->readerPriority(), QStringLiteral("normal for now; rtkit is asked for "
                                                      "real-time"));
    QVERIFY(m_pty->writeToMaster(QByteArrayLiteral("\x01")));
    QVERIFY(QTest::qWaitFor([&] { return *asked == 1; }, 20000));
    m_link->close();
    closed = true;
    QVERIFY2(!rescued, "close() waited for rtkit's answer");

    // The answer comes after all, for a session that is over: nothing changes.
    gate->set_value();
    hv::test::runEventLoopRounds();
    QCOMPARE(m_link->readerPriority(), QString());
    {
        const hv::test::WithoutCapabilities plain{CAP_SYS_NICE};
        QVERIFY(m_link->open().ok());
    }
    QVERIFY(m_pty->writeToMaster(QByteArrayLiteral("\x02")));
    QVERIFY(QTest::qWaitFor([&] { return *asked == 2; }, 20000));
    QVERIFY(QTest::qWaitFor(
        [&] { return m_link->readerPriority().contains(QStringLiteral("no system bus")); }, 20000));
#else
    QSKIP("rtkit is Linux's");
#endif
}

void TestSystemSerialLink::largeWriteArrivesWholeWithoutWaiting()
{
    QVERIFY(m_link->open().ok());
    // Far more than a pty holds: a write that waited for the line would never return here.
    const QByteArray bytes = randomBytes(256 * 1024);
    QVERIFY(m_link->write(bytes).ok());
    QCOMPARE(m_pty->readFromMaster(bytes.size(), 20000), bytes);
}

void TestSystemSerialLink::openFailureNamesPortAndDevice_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason"); // %1: the entry
    QTest::newRow("device missing") << "dangling"
                                    << "No such file or directory";
    QTest::newRow("a regular file") << "file"
                                    << "%1 is not a serial port";
}

void TestSystemSerialLink::openFailureNamesPortAndDevice()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);

    const QString entry = m_ports->filePath(QStringLiteral("com%1").arg(Port));
    QVERIFY(QFile::remove(entry));
    if (kind == QLatin1String("dangling")) {
        QVERIFY(QFile::link(m_ports->filePath(QStringLiteral("unplugged")), entry));
    } else {
        QFile file(entry);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

    const hv::Status status = m_link->open();
    QVERIFY(!status.ok());
    QCOMPARE(status.description(), QStringLiteral("Com3 (%1): %2").arg(entry, reason.arg(entry)));
    QVERIFY(!m_link->isOpen());
    QCOMPARE(m_lost->count(), 0);

    // The same link opens once the port is right again.
    QVERIFY(pointPortAt(m_pty->slavePath()));
    QVERIFY(m_link->open().ok());
}

void TestSystemSerialLink::whatIsNoSerialPortIsRefused_data()
{
    QTest::addColumn<NonRegularFile::Kind>("kind");
    QTest::newRow("a FIFO (opening it would wait for a writer)") << NonRegularFile::Fifo;
    QTest::newRow("a link to a FIFO") << NonRegularFile::LinkToFifo;
    QTest::newRow("a socket") << NonRegularFile::Socket;
    QTest::newRow("a folder") << NonRegularFile::Folder;
    // A character device, but no terminal: refused once the first terminal call fails.
    QTest::newRow("a link to /dev/null") << NonRegularFile::LinkToDevice;
}

void TestSystemSerialLink::whatIsNoSerialPortIsRefused()
{
    QFETCH(NonRegularFile::Kind, kind);
    const NonRegularFile target(kind, QStringLiteral("device"));
    QVERIFY2(target.error().isEmpty(), qPrintable(target.error()));
    QVERIFY(pointPortAt(target.path()));
    const QString entry = m_ports->filePath(QStringLiteral("com%1").arg(Port));

    const hv::Status status = m_link->open();
    QVERIFY(!status.ok());
    QCOMPARE(status.description(), QStringLiteral("Com3 (%1): %2 is not a serial port")
                                       .arg(entry, QFileInfo(target.path()).canonicalFilePath()));
    QVERIFY(!m_link->isOpen());
    QCOMPARE(m_lost->count(), 0);
}

void TestSystemSerialLink::openTwiceFails()
{
    QVERIFY(m_link->open().ok());
    const hv::Status again = m_link->open();
    QVERIFY(!again.ok());
    QCOMPARE(again.description(),
             QStringLiteral("Com3 (%1/com3): the port is already open").arg(m_ports->path()));
    // The first open is untouched.
    QVERIFY(m_link->isOpen());
    QVERIFY(m_link->write(QByteArrayLiteral("\x01\xFA\x85")).ok());
    QCOMPARE(m_pty->readFromMaster(3), QByteArrayLiteral("\x01\xFA\x85"));
}

void TestSystemSerialLink::lineIs9600EightNoneOneWithoutFlowControl()
{
    QVERIFY(m_link->open().ok());
    termios tio = {};
    QCOMPARE(::tcgetattr(m_pty->slaveFd(), &tio), 0);
    QCOMPARE(::cfgetispeed(&tio), speed_t(B9600));
    QCOMPARE(::cfgetospeed(&tio), speed_t(B9600));
    QCOMPARE(tio.c_cflag & CSIZE, tcflag_t(CS8));
    QCOMPARE(tio.c_cflag & (PARENB | CSTOPB | CRTSCTS), tcflag_t(0));
    QCOMPARE(tio.c_iflag & (IXON | IXOFF | IXANY), tcflag_t(0));
}

void TestSystemSerialLink::portNumberHeldWhileOpen()
{
    QVERIFY(m_link->open().ok());
    const QString label = m_link->portLabel();
    // Renumbering under an open port would make its warnings name a device it does not use.
    m_link->setPortNumber(5);
    QCOMPARE(m_link->portLabel(), label);

    m_link->close();
    m_link->setPortNumber(5);
    QCOMPARE(m_link->portLabel(), QStringLiteral("Com5 (/dev/ttyS4)"));
}

void TestSystemSerialLink::entryOpenedThroughIsKept_data()
{
    // What became of Com3's ports entry after the port was opened through it and closed.
    QTest::addColumn<QString>("entry");         // "removed" or "dangling"
    QTest::addColumn<bool>("otherPortBetween"); // Com4 was picked before Com3 again
    QTest::addColumn<bool>("waiting");          // missingEntry() names the entry
    QTest::addColumn<QString>("label");         // "@" stands for the ports folder

    QTest::newRow("removed: waited for, not /dev/ttyS2")
        << "removed" << false << true << "Com3 (@/com3)";
    QTest::newRow("dangling: there, leading nowhere")
        << "dangling" << false << false << "Com3 (@/com3)";
    QTest::newRow("another port picked between: mapped afresh")
        << "removed" << true << false << "Com3 (/dev/ttyS2)";
}

void TestSystemSerialLink::entryOpenedThroughIsKept()
{
    QFETCH(QString, entry);
    QFETCH(bool, otherPortBetween);
    QFETCH(bool, waiting);
    QFETCH(QString, label);
    label.replace(QLatin1Char('@'), m_ports->path());
    const QString entryPath = m_ports->filePath(QStringLiteral("com3"));

    QVERIFY(m_link->open().ok());
    m_link->close();
    QVERIFY(QFile::remove(entryPath));
    if (entry == QLatin1String("dangling"))
        QVERIFY(QFile::link(m_ports->filePath(QStringLiteral("unplugged")), entryPath));
    if (otherPortBetween) {
        m_link->setPortNumber(4);
        m_link->setPortNumber(Port);
    }
    QCOMPARE(m_link->missingEntry(), waiting ? entryPath : QString());
    QCOMPARE(m_link->portLabel(), label);
    if (otherPortBetween)
        return; // opening would reach for the machine's own /dev/ttyS2

    const hv::Status refused = m_link->open();
    QVERIFY(!refused.ok());
    QCOMPARE(refused.description(), label + QStringLiteral(": No such file or directory"));

    // The clock comes back behind the same entry.
    PtyPair again;
    QVERIFY2(again.isValid(), qPrintable(again.error()));
    QVERIFY(pointPortAt(again.slavePath()));
    QCOMPARE(m_link->missingEntry(), QString());
    QVERIFY(m_link->open().ok());
    QCOMPARE(m_link->portLabel(), QStringLiteral("Com3 (%1)").arg(entryPath));
    m_link->close();
}

void TestSystemSerialLink::closedPortRefuses_data()
{
    QTest::addColumn<bool>("openedBefore");
    QTest::addColumn<bool>("discard"); // else write
    QTest::newRow("write, never opened") << false << false;
    QTest::newRow("discard, never opened") << false << true;
    QTest::newRow("write after close") << true << false;
    QTest::newRow("discard after close") << true << true;
}

void TestSystemSerialLink::closedPortRefuses()
{
    QFETCH(bool, openedBefore);
    QFETCH(bool, discard);
    if (openedBefore) {
        QVERIFY(m_link->open().ok());
        m_link->close();
    }
    QVERIFY(!m_link->isOpen());

    const hv::Status status =
        discard ? m_link->discardInput() : m_link->write(QByteArrayLiteral("\x01\xFA\x85"));
    QVERIFY(!status.ok());
    QCOMPARE(status.description(),
             QStringLiteral("Com3 (%1/com3): the port is not open").arg(m_ports->path()));
    if (!discard)
        QCOMPARE(m_pty->readFromMaster(1, 200), QByteArray());
}

void TestSystemSerialLink::discardInputDropsWaitingBytes()
{
    QVERIFY(m_link->open().ok());
    const pid_t reader = readerThread();
    const qint64 before = bytesRead(reader);
    const QByteArray stale = randomBytes(300);
    QVERIFY(m_pty->writeToMaster(stale));
    // The reader has taken them off the line, but without the event loop none is delivered yet.
    QVERIFY(readerHasRead(reader, before, stale.size()));

    QVERIFY(m_link->discardInput().ok());

    const QByteArray fresh = QByteArrayLiteral("\xFF\x01\x02\xFE");
    QVERIFY(m_pty->writeToMaster(fresh));
    QTRY_COMPARE(received().size(), fresh.size());
    QCOMPARE(received(), fresh);
}

void TestSystemSerialLink::peerGoneLosesLineOnceAndReopens()
{
    const dev_t slave = deviceNumber(m_pty->slavePath());
    QVERIFY(slave != 0);
    const int heldByKit = descriptorsOn(slave);
    QVERIFY(m_link->open().ok());
    // One to write through, one the reader thread reads.
    QCOMPARE(descriptorsOn(slave), heldByKit + 2);
    NotificationCounter notifications(m_link.get());

    m_pty->closeMaster();
    QTRY_VERIFY(!m_lost->isEmpty());
    QCOMPARE(m_lost->count(), 1);
    QCOMPARE(m_lost->at(0).at(0).toString(),
             QStringLiteral("Com3 (%1/com3): the device hung up").arg(m_ports->path()));
    QVERIFY(!m_link->isOpen());
    QCOMPARE(descriptorsOn(slave), heldByKit);

    // A hung-up descriptor is always readable; nothing may keep polling it now.
    notifications.count = 0;
    hv::test::runEventLoopRounds();
    QCOMPARE(notifications.count, 0);
    QCOMPARE(m_lost->count(), 1);

    const hv::Status closed = m_link->write(QByteArrayLiteral("\x01\xFA\x85"));
    QVERIFY(!closed.ok());
    QVERIFY(closed.description().endsWith(QLatin1String(": the port is not open")));

    // The clock comes back on a new terminal behind the same port entry.
    PtyPair again;
    QVERIFY2(again.isValid(), qPrintable(again.error()));
    QVERIFY(pointPortAt(again.slavePath()));
    QVERIFY(m_link->open().ok());
    QVERIFY(m_link->write(QByteArrayLiteral("\x01\xFA\x85")).ok());
    QCOMPARE(again.readFromMaster(3), QByteArrayLiteral("\x01\xFA\x85"));
    QVERIFY(again.writeToMaster(QByteArrayLiteral("\xFD\x11\x13\xFC")));
    QTRY_COMPARE(received(), QByteArrayLiteral("\xFD\x11\x13\xFC"));
    QCOMPARE(m_lost->count(), 1);
    m_link->close();
}

// Another reader of the same terminal, racing the link's own, takes some of the bytes the
// link's reader was woken for: its read finds none. The line is fine; the link must stay open.
void TestSystemSerialLink::bytesAnotherReaderTookAreNoLoss()
{
    QVERIFY(m_link->open().ok());
    std::atomic<bool> racing{true};
    std::mutex guard;
    QByteArray taken;
    std::thread other([&] {
        while (racing) {
            pollfd fd{m_pty->slaveFd(), POLLIN, 0};
            if (::poll(&fd, 1, 10) <= 0)
                continue;
            char chunk[64];
            const ssize_t n = ::read(m_pty->slaveFd(), chunk, sizeof chunk);
            if (n > 0) {
                const std::lock_guard<std::mutex> lock(guard);
                taken.append(chunk, n);
            }
        }
    });
    const auto takenSize = [&] {
        const std::lock_guard<std::mutex> lock(guard);
        return taken.size();
    };

    const QByteArray raced = randomBytes(400);
    for (const char byte : raced)
        QVERIFY(m_pty->writeToMaster(QByteArray(1, byte)));
    QTRY_COMPARE(takenSize() + received().size(), raced.size());
    racing = false;
    other.join();
    hv::test::runEventLoopRounds();
    QCOMPARE(m_lost->count(), 0);
    QVERIFY(m_link->isOpen());

    // With the other reader gone the link reads on.
    const QByteArray before = received();
    QVERIFY(m_pty->writeToMaster(QByteArrayLiteral("\x01\xFA\x85")));
    QTRY_COMPARE(received(), before + QByteArrayLiteral("\x01\xFA\x85"));
    QCOMPARE(m_lost->count(), 0);
}

void TestSystemSerialLink::lockIsNamedAfterTheDevice()
{
    const QString entry = m_ports->filePath(QStringLiteral("com%1").arg(Port));
    const QString device = QFileInfo(m_pty->slavePath()).canonicalFilePath();
    QVERIFY(device.startsWith(QLatin1String("/dev/pts/")));
    QVERIFY(m_link->open().ok());

    const hv::link::PortLock lock = portLock(device);
    QVERIFY2(lock.exists, qPrintable(lock.file));
    QCOMPARE(QFileInfo(lock.file).fileName(),
             QStringLiteral("LCK..pts_%1").arg(QFileInfo(device).fileName()));
    QCOMPARE(lock.holder, QCoreApplication::applicationPid());
    QVERIFY2(!portLock(entry).exists, qPrintable(portLock(entry).file));

    // Another serial program opening the device by its own name is kept out.
    QSerialPort other;
    other.setPortName(device);
    QVERIFY(!other.open(QIODevice::ReadWrite));

    // Closing gives the lock back.
    m_link->close();
    QVERIFY(!QFileInfo::exists(lock.file));
    QVERIFY(other.open(QIODevice::ReadWrite));
    other.close();
}

void TestSystemSerialLink::secondPanelIsToldThePortIsInUse()
{
    QVERIFY(m_link->open().ok());
    SystemSerialLink second(m_ports->path());
    second.setPortNumber(Port);
    const hv::Status refused = second.open();
    QVERIFY(!refused.ok());
    const qint64 pid = QCoreApplication::applicationPid();
    QCOMPARE(refused.description(),
             QStringLiteral("Com3 (%1/com3): the port is in use by process %2 (%3)")
                 .arg(m_ports->path())
                 .arg(pid)
                 .arg(programName(pid)));
    QVERIFY(!second.isOpen());
    // The first is untouched.
    QVERIFY(m_link->write(QByteArrayLiteral("\x01\xFA\x85")).ok());
    QCOMPARE(m_pty->readFromMaster(3), QByteArrayLiteral("\x01\xFA\x85"));
}

void TestSystemSerialLink::lockOfAnotherProgram_data()
{
    QTest::addColumn<bool>("running");
    QTest::addColumn<int>("width"); // the process id's field: padded to ten, or as long as it is
    QTest::addColumn<QString>("rest");
    QTest::newRow("running, padded to ten") << true << 10 << "";
    QTest::newRow("running, as Qt writes it") << true << 0 << "sleep\nhost\n";
    QTest::newRow("ended: a lock left over") << false << 10 << "";
}

void TestSystemSerialLink::lockOfAnotherProgram()
{
    QFETCH(bool, running);
    QFETCH(int, width);
    QFETCH(QString, rest);
    const QString device = QFileInfo(m_pty->slavePath()).canonicalFilePath();

    QProcess holder;
    holder.start(QStringLiteral("sleep"), {running ? QStringLiteral("60") : QStringLiteral("0")});
    QVERIFY(holder.waitForStarted());
    const qint64 pid = holder.processId();
    const auto stop = qScopeGuard([&holder] {
        holder.kill();
        holder.waitForFinished();
    });
    if (!running)
        QVERIFY(holder.waitForFinished());

    const QString lockFile = portLock(device).file;
    QVERIFY(!lockFile.isEmpty());
    const auto removeLock = qScopeGuard([&lockFile] { QFile::remove(lockFile); });
    QFile file(lockFile);
    QVERIFY(file.open(QIODevice::NewOnly));
    file.write(QStringLiteral("%1\n%2").arg(pid, width).arg(rest).toLatin1());
    file.close();

    const hv::Status status = m_link->open();
    if (running) {
        QVERIFY(!status.ok());
        QCOMPARE(status.description(),
                 QStringLiteral("Com3 (%1/com3): the port is in use by process %2 (sleep)")
                     .arg(m_ports->path())
                     .arg(pid));
        QCOMPARE(portLock(device).holder, pid);
    } else {
        // A program that has ended holds nothing: its lock makes way for ours.
        QVERIFY2(status.ok(), qPrintable(status.description()));
        QCOMPARE(portLock(device).holder, QCoreApplication::applicationPid());
        m_link->close();
    }
}

void TestSystemSerialLink::programHoldingTheDeviceIsNamed_data()
{
    QTest::addColumn<bool>("throughEntry"); // else by the device's own name
    QTest::addColumn<int>("lookedAheadAt"); // the port looked at before opening; 0 for none
    QTest::newRow("opened by the device's name") << false << 0;
    QTest::newRow("opened through the port entry") << true << 0;
    QTest::newRow("looked ahead at this port") << true << Port;
    QTest::newRow("looked ahead at another port") << true << Port + 1;
}

// A program that opened the device and keeps it, without a lock file: here a child with the
// line as its standard input. The test itself holds both sides of the pseudo-terminal, as a
// simulator does, and is no such holder.
void TestSystemSerialLink::programHoldingTheDeviceIsNamed()
{
    QFETCH(bool, throughEntry);
    QFETCH(int, lookedAheadAt);
    QProcess holder;
    holder.setStandardInputFile(throughEntry ? m_ports->filePath(QStringLiteral("com%1").arg(Port))
                                             : m_pty->slavePath());
    holder.start(QStringLiteral("sleep"), {QStringLiteral("60")});
    QVERIFY(holder.waitForStarted());
    const auto stop = qScopeGuard([&holder] {
        holder.kill();
        holder.waitForFinished();
    });
    if (lookedAheadAt)
        m_link->lookAheadForHolders(lookedAheadAt);

    const hv::Status status = m_link->open();
    QVERIFY(!status.ok());
    QCOMPARE(status.description(),
             QStringLiteral("Com3 (%1/com3): the port is open in process %2 (sleep)")
                 .arg(m_ports->path())
                 .arg(holder.processId()));
    QVERIFY(!m_link->isOpen());
    // No lock is left behind by the refusal.
    QVERIFY(!portLock(QFileInfo(m_pty->slavePath()).canonicalFilePath()).exists);

    holder.kill();
    QVERIFY(holder.waitForFinished());
    const hv::Status free = m_link->open();
    QVERIFY2(free.ok(), qPrintable(free.description()));
}

// A holder seen by the look ahead that has let go by the time the port opens refuses nothing.
void TestSystemSerialLink::holderGoneSinceTheLookAheadRefusesNothing()
{
    QProcess holder;
    holder.setStandardInputFile(m_pty->slavePath());
    holder.start(QStringLiteral("sleep"), {QStringLiteral("60")});
    QVERIFY(holder.waitForStarted());
    m_link->lookAheadForHolders(Port);
    QVERIFY(QTest::qWaitFor([this] { return m_link->lookAheadDone(); }, 10000));
    holder.kill();
    QVERIFY(holder.waitForFinished());

    const hv::Status status = m_link->open();
    QVERIFY2(status.ok(), qPrintable(status.description()));
}

void TestSystemSerialLink::permissionErrorNamesTheGroup()
{
#ifdef Q_OS_LINUX
    const QByteArray slave = QFile::encodeName(m_pty->slavePath());
    struct stat before = {};
    QCOMPARE(::stat(slave.constData(), &before), 0);
    QCOMPARE(::chmod(slave.constData(), 0), 0);
    const auto restore = qScopeGuard([&] { ::chmod(slave.constData(), before.st_mode & 07777); });
    // Root would open it anyway; without these it is refused as any user would be.
    const hv::test::WithoutCapabilities plain({CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH});

    const hv::Status status = m_link->open();
    QVERIFY(!status.ok());
    QCOMPARE(status.description(),
             QStringLiteral("Com3 (%1/com3): Permission denied; your user needs to be in the "
                            "dialout group")
                 .arg(m_ports->path()));
#else
    QSKIP("the dialout group is Linux's");
#endif
}

QTEST_GUILESS_MAIN(TestSystemSerialLink)
#include "test_systemseriallink.moc"
