// SPDX-License-Identifier: MIT
#include "link/seriallatency.h"
#include "ptypair.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>

using namespace hv::link;
using Outcome = LowLatencyResult::Outcome;

Q_DECLARE_METATYPE(LowLatencyResult::Outcome)

namespace {

bool write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return QDir().mkpath(QFileInfo(path).path()) && file.open(QIODevice::WriteOnly) &&
           file.write(bytes) == bytes.size();
}

bool link(const QString &target, const QString &at)
{
    return QDir().mkpath(QFileInfo(at).path()) && QFile::link(target, at);
}

} // namespace

// Low latency asked of the serial driver, and the hint for a slow USB adapter.
class TestSerialLatency : public QObject
{
    Q_OBJECT
private slots:
    void pseudoTerminalIsNotSupportedSilently();
    void driverAnswers_data();
    void driverAnswers();
    void latencyTimerHint_data();
    void latencyTimerHint();
};

// A pty has no serial driver settings: ENOTTY, said to nobody.
void TestSerialLatency::pseudoTerminalIsNotSupportedSilently()
{
    hv::test::PtyPair pty;
    QVERIFY2(pty.isValid(), qPrintable(pty.error()));
    bool lowLatency = false;
    QCOMPARE(realSerialDriverCalls().readLowLatency(pty.slaveFd(), lowLatency), ENOTTY);
    const LowLatencyResult result = requestLowLatency(pty.slaveFd());
    QCOMPARE(result.outcome, Outcome::NotSupported);
    QVERIFY(result.error.isEmpty());
}

void TestSerialLatency::driverAnswers_data()
{
    QTest::addColumn<int>("readError");
    QTest::addColumn<bool>("alreadySet");
    QTest::addColumn<int>("setError");
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<bool>("setAsked");

    QTest::newRow("driver takes the flag") << 0 << false << 0 << Outcome::Set << true;
    QTest::newRow("flag set before: nothing to ask")
        << 0 << true << 0 << Outcome::AlreadySet << false;
    QTest::newRow("no serial settings (EINVAL)")
        << EINVAL << false << 0 << Outcome::NotSupported << false;
    QTest::newRow("driver refuses the change (EPERM)")
        << 0 << false << EPERM << Outcome::NotSupported << true;
    QTest::newRow("driver refuses the change (EINVAL)")
        << 0 << false << EINVAL << Outcome::NotSupported << true;
    QTest::newRow("adapter pulled out while asking (EIO)")
        << EIO << false << 0 << Outcome::Failed << false;
    QTest::newRow("setting fails otherwise (ENODEV)")
        << 0 << false << ENODEV << Outcome::Failed << true;
}

void TestSerialLatency::driverAnswers()
{
    QFETCH(int, readError);
    QFETCH(bool, alreadySet);
    QFETCH(int, setError);
    QFETCH(Outcome, outcome);
    QFETCH(bool, setAsked);

    bool asked = false;
    const SerialDriverCalls calls{[&](int fd, bool &lowLatency) {
                                      lowLatency = alreadySet;
                                      return fd == 7 ? readError : EBADF;
                                  },
                                  [&](int fd) {
                                      asked = true;
                                      return fd == 7 ? setError : EBADF;
                                  }};
    const LowLatencyResult result = requestLowLatency(7, calls);
    QCOMPARE(result.outcome, outcome);
    QCOMPARE(asked, setAsked);
    if (outcome == Outcome::Failed) {
        const int error = readError ? readError : setError;
        QCOMPARE(result.error, QStringLiteral("could not ask the driver for low latency: %1")
                                   .arg(QString::fromLocal8Bit(std::strerror(error))));
    } else {
        QVERIFY(result.error.isEmpty());
    }
}

void TestSerialLatency::latencyTimerHint_data()
{
    QTest::addColumn<QString>("device");   // relative to the fake root
    QTest::addColumn<QByteArray>("timer"); // latency_timer's content; empty: no such file
    QTest::addColumn<bool>("driverLink");  // the port's driver link is there
    QTest::addColumn<QString>("expected"); // a part of the hint; empty: no hint

    const QString byId =
        QStringLiteral("dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1234567-if00-port0");
    const QString rule =
        QStringLiteral("ACTION==\"add\", SUBSYSTEM==\"usb-serial\", DRIVER==\"ftdi_sio\", "
                       "ATTR{latency_timer}=\"1\"");
    QTest::newRow("FTDI default 16 ms, through its by-id link")
        << byId << QByteArray("16\n") << true
        << "ttyUSB0 (ftdi_sio) holds received bytes for up to 16 ms";
    QTest::newRow("the udev rule on a line of its own")
        << byId << QByteArray("16\n") << true << QString(QLatin1Char('\n') + rule);
    QTest::newRow("2 ms is still late")
        << QStringLiteral("dev/ttyUSB0") << QByteArray("2\n") << true << "up to 2 ms";
    QTest::newRow("no driver link: the rule still names ftdi_sio")
        << QStringLiteral("dev/ttyUSB0") << QByteArray("16\n") << false << rule;
    QTest::newRow("1 ms already") << byId << QByteArray("1\n") << true << QString();
    QTest::newRow("no latency timer (another driver)") << byId << QByteArray() << true << QString();
    QTest::newRow("unreadable value") << byId << QByteArray("fast\n") << true << QString();
    QTest::newRow("not a USB serial adapter")
        << QStringLiteral("dev/ttyS0") << QByteArray("16\n") << true << QString();
}

void TestSerialLatency::latencyTimerHint()
{
    QFETCH(QString, device);
    QFETCH(QByteArray, timer);
    QFETCH(bool, driverLink);
    QFETCH(QString, expected);

    // A fake root: the devices, the by-id link and the part of sysfs the hint reads.
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString sys = root.filePath(QStringLiteral("sys"));
    const QString port = sys + QStringLiteral("/bus/usb-serial/devices/ttyUSB0");
    QVERIFY(write(root.filePath(QStringLiteral("dev/ttyUSB0")), {}));
    QVERIFY(write(root.filePath(QStringLiteral("dev/ttyS0")), {}));
    QVERIFY(link(QStringLiteral("../../ttyUSB0"),
                 root.filePath(QStringLiteral(
                     "dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1234567-if00-port0"))));
    QVERIFY(QDir().mkpath(port));
    QVERIFY(QDir().mkpath(sys + QStringLiteral("/bus/usb-serial/drivers/ftdi_sio")));
    if (driverLink)
        QVERIFY(link(QStringLiteral("../../../../bus/usb-serial/drivers/ftdi_sio"),
                     port + QStringLiteral("/driver")));
    if (!timer.isEmpty())
        QVERIFY(write(port + QStringLiteral("/latency_timer"), timer));

    const QString hint = hv::link::latencyTimerHint(root.filePath(device), sys);
    if (expected.isEmpty())
        QVERIFY2(hint.isEmpty(), qPrintable(hint));
    else
        QVERIFY2(hint.contains(expected), qPrintable(hint));
}

QTEST_GUILESS_MAIN(TestSerialLatency)
#include "test_seriallatency.moc"
