// SPDX-License-Identifier: MIT
#include "link/linecheck.h"

#include <QTest>

#ifdef Q_OS_UNIX
#include "ptypair.h"

#include <QFile>

#include <fcntl.h>
#include <unistd.h>
#endif

using hv::link::ErrorMeaning;
using hv::link::LineState;

Q_DECLARE_METATYPE(LineState)
Q_DECLARE_METATYPE(ErrorMeaning)

// When an error QSerialPort reports loses the port, and the line's state that decides it.
class TestLineCheck : public QObject
{
    Q_OBJECT

private slots:
    void meaningOfAnError_data();
    void meaningOfAnError();
    void stateOfARealLine();
};

void TestLineCheck::meaningOfAnError_data()
{
    QTest::addColumn<QSerialPort::SerialPortError>("error");
    QTest::addColumn<LineState>("state");
    QTest::addColumn<ErrorMeaning>("meaning");
    // The bytes another reader took: a read of none, reported with a stale errno.
    QTest::newRow("read error, line fine")
        << QSerialPort::ReadError << LineState::Open << ErrorMeaning::NothingRead;
    QTest::newRow("read error, hung up")
        << QSerialPort::ReadError << LineState::HungUp << ErrorMeaning::HungUp;
    QTest::newRow("resource error, hung up")
        << QSerialPort::ResourceError << LineState::HungUp << ErrorMeaning::HungUp;
    QTest::newRow("read error, descriptor failed")
        << QSerialPort::ReadError << LineState::Failed << ErrorMeaning::Lost;
    // Qt's own word that the device is gone stands even when the line looks fine.
    QTest::newRow("resource error, line fine")
        << QSerialPort::ResourceError << LineState::Open << ErrorMeaning::Lost;
    // Where the line cannot be asked (Windows) a failed read is a failed read.
    QTest::newRow("read error, state unknown")
        << QSerialPort::ReadError << LineState::Unknown << ErrorMeaning::Lost;
    QTest::newRow("write error") << QSerialPort::WriteError << LineState::HungUp
                                 << ErrorMeaning::NotReading;
    QTest::newRow("error cleared")
        << QSerialPort::NoError << LineState::Open << ErrorMeaning::NotReading;
}

void TestLineCheck::meaningOfAnError()
{
    QFETCH(QSerialPort::SerialPortError, error);
    QFETCH(LineState, state);
    QFETCH(ErrorMeaning, meaning);
    QCOMPARE(hv::link::meaningOf(error, state), meaning);
}

void TestLineCheck::stateOfARealLine()
{
#ifdef Q_OS_UNIX
    hv::test::PtyPair pty;
    QVERIFY2(pty.isValid(), qPrintable(pty.error()));
    const int fd = ::open(QFile::encodeName(pty.slavePath()).constData(),
                          O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    QVERIFY(fd >= 0);
    QCOMPARE(hv::link::lineState(fd), LineState::Open);
    // Input waiting is no hang-up.
    QVERIFY(pty.writeToMaster(QByteArrayLiteral("\x01\xFA\x85")));
    QVERIFY(pty.waitForSlaveInput(3));
    QCOMPARE(hv::link::lineState(fd), LineState::Open);
    pty.closeMaster();
    QCOMPARE(hv::link::lineState(fd), LineState::HungUp);
    ::close(fd);
    // The number of a descriptor no longer open.
    QCOMPARE(hv::link::lineState(fd), LineState::Failed);
#else
    QSKIP("the line is asked on Unix only");
#endif
}

QTEST_GUILESS_MAIN(TestLineCheck)
#include "test_linecheck.moc"
