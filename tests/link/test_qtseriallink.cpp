#include "eventloop.h"
#include "link/qtseriallink.h"
#include "ptypair.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <sys/stat.h>
#include <termios.h>

using hv::link::QtSerialLink;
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

dev_t deviceNumber(const QString &path)
{
    struct stat info = {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_rdev : dev_t(0);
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
class TestQtSerialLink : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void sendsEveryByteUnchanged_data();
    void sendsEveryByteUnchanged();
    void receivesEveryByteUnchanged_data();
    void receivesEveryByteUnchanged();
    void largeWriteArrivesWholeWithoutWaiting();
    void openFailureNamesPortAndDevice_data();
    void openFailureNamesPortAndDevice();
    void openTwiceFails();
    void lineIs9600EightNoneOneWithoutFlowControl();
    void portNumberHeldWhileOpen();
    void closedPortRefuses_data();
    void closedPortRefuses();
    void discardInputDropsWaitingBytes();
    void peerGoneLosesLineOnceAndReopens();

private:
    QByteArray received() const;
    bool pointPortAt(const QString &device);

    std::unique_ptr<QTemporaryDir> m_ports;
    std::unique_ptr<PtyPair> m_pty;
    std::unique_ptr<QtSerialLink> m_link;
    std::unique_ptr<QSignalSpy> m_received;
    std::unique_ptr<QSignalSpy> m_lost;
};

void TestQtSerialLink::init()
{
    m_ports = std::make_unique<QTemporaryDir>();
    QVERIFY(m_ports->isValid());
    m_pty = std::make_unique<PtyPair>();
    QVERIFY2(m_pty->isValid(), qPrintable(m_pty->error()));
    QVERIFY(pointPortAt(m_pty->slavePath()));
    m_link = std::make_unique<QtSerialLink>(m_ports->path());
    m_link->setPortNumber(Port);
    m_received = std::make_unique<QSignalSpy>(m_link.get(), &QtSerialLink::received);
    m_lost = std::make_unique<QSignalSpy>(m_link.get(), &QtSerialLink::lost);
}

void TestQtSerialLink::cleanup()
{
    m_lost.reset();
    m_received.reset();
    m_link.reset();
    m_pty.reset();
    m_ports.reset();
}

QByteArray TestQtSerialLink::received() const
{
    QByteArray all;
    for (const QList<QVariant> &emission : *m_received)
        all += emission.at(0).toByteArray();
    return all;
}

bool TestQtSerialLink::pointPortAt(const QString &device)
{
    const QString entry = m_ports->filePath(QStringLiteral("com%1").arg(Port));
    QFile::remove(entry);
    return QFile::link(device, entry);
}

void TestQtSerialLink::sendsEveryByteUnchanged_data()
{
    QTest::addColumn<bool>("onePerWrite");
    QTest::newRow("one write") << false;
    QTest::newRow("one write per byte keeps order") << true;
}

void TestQtSerialLink::sendsEveryByteUnchanged()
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

void TestQtSerialLink::receivesEveryByteUnchanged_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("all 256 values, flow control bytes included") << everyByteValue();
    // More than the 1024-byte read buffer: the rest must wait in the driver, not be dropped.
    QTest::newRow("a burst beyond the read buffer") << randomBytes(20000);
}

void TestQtSerialLink::receivesEveryByteUnchanged()
{
    QFETCH(QByteArray, bytes);
    QVERIFY(m_link->open().ok());

    QVERIFY(m_pty->writeToMaster(bytes));
    QTRY_COMPARE(received().size(), bytes.size());
    QCOMPARE(received(), bytes);
    for (const QList<QVariant> &emission : *m_received)
        QVERIFY(!emission.at(0).toByteArray().isEmpty());
}

void TestQtSerialLink::largeWriteArrivesWholeWithoutWaiting()
{
    QVERIFY(m_link->open().ok());
    // Far more than a pty holds: a write that waited for the line would never return here.
    const QByteArray bytes = randomBytes(256 * 1024);
    QVERIFY(m_link->write(bytes).ok());
    QCOMPARE(m_pty->readFromMaster(bytes.size(), 20000), bytes);
}

void TestQtSerialLink::openFailureNamesPortAndDevice_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("device missing") << "dangling"
                                    << "No such file or directory";
    QTest::newRow("not a terminal") << "file"
                                    << "Inappropriate ioctl for device";
    QTest::newRow("a folder") << "folder"
                              << "Is a directory";
}

void TestQtSerialLink::openFailureNamesPortAndDevice()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);

    const QString entry = m_ports->filePath(QStringLiteral("com%1").arg(Port));
    QVERIFY(QFile::remove(entry));
    if (kind == QLatin1String("dangling")) {
        QVERIFY(QFile::link(m_ports->filePath(QStringLiteral("unplugged")), entry));
    } else if (kind == QLatin1String("file")) {
        QFile file(entry);
        QVERIFY(file.open(QIODevice::WriteOnly));
    } else {
        QVERIFY(QDir().mkdir(entry));
    }

    const hv::Status status = m_link->open();
    QVERIFY(!status.ok());
    QCOMPARE(status.description(), QStringLiteral("Com3 (%1): %2").arg(entry, reason));
    QVERIFY(!m_link->isOpen());
    QCOMPARE(m_lost->count(), 0);

    // The same link opens once the port is right again.
    if (kind == QLatin1String("folder"))
        QVERIFY(QDir(entry).removeRecursively());
    QVERIFY(pointPortAt(m_pty->slavePath()));
    QVERIFY(m_link->open().ok());
}

void TestQtSerialLink::openTwiceFails()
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

void TestQtSerialLink::lineIs9600EightNoneOneWithoutFlowControl()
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

void TestQtSerialLink::portNumberHeldWhileOpen()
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

void TestQtSerialLink::closedPortRefuses_data()
{
    QTest::addColumn<bool>("openedBefore");
    QTest::addColumn<bool>("discard"); // else write
    QTest::newRow("write, never opened") << false << false;
    QTest::newRow("discard, never opened") << false << true;
    QTest::newRow("write after close") << true << false;
    QTest::newRow("discard after close") << true << true;
}

void TestQtSerialLink::closedPortRefuses()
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

void TestQtSerialLink::discardInputDropsWaitingBytes()
{
    QVERIFY(m_link->open().ok());
    const QByteArray stale = randomBytes(300);
    QVERIFY(m_pty->writeToMaster(stale));
    // Let the bytes reach the port without running the event loop, so none is delivered yet.
    QVERIFY(m_pty->waitForSlaveInput(static_cast<int>(stale.size())));

    QVERIFY(m_link->discardInput().ok());

    const QByteArray fresh = QByteArrayLiteral("\xFF\x01\x02\xFE");
    QVERIFY(m_pty->writeToMaster(fresh));
    QTRY_COMPARE(received().size(), fresh.size());
    QCOMPARE(received(), fresh);
}

void TestQtSerialLink::peerGoneLosesLineOnceAndReopens()
{
    const dev_t slave = deviceNumber(m_pty->slavePath());
    QVERIFY(slave != 0);
    const int heldByKit = descriptorsOn(slave);
    QVERIFY(m_link->open().ok());
    QCOMPARE(descriptorsOn(slave), heldByKit + 1);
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

QTEST_GUILESS_MAIN(TestQtSerialLink)
#include "test_qtseriallink.moc"
