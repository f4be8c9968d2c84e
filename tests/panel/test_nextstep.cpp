// SPDX-License-Identifier: MIT
#include "link/portmap.h"
#include "panel/nextstep.h"

#include <QTest>

using namespace hv;

// Every serial-port failure the panel shows ends with what the user can do next.
class NextStepTest : public QObject
{
    Q_OBJECT
private slots:
    void portFailures_data();
    void portFailures();
    void failureKeepsItsWordsFirst();
    void savingPreferences_data();
    void savingPreferences();
};

void NextStepTest::portFailures_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("step"); // empty: the failure says what to do already
    const QString again = QStringLiteral("then pick Com%1 again in the Serial Port list.");
    QTest::newRow("not open") << "Com1 (/dev/ttyS0): the port is not open"
                              << "Pick Com1 again in the Serial Port list to open it.";
    QTest::newRow("in use by a program")
        << "Com3 (/dev/ttyUSB0): the port is in use by process 1234 (minicom)"
        << "Close that program, " + again.arg(3);
    QTest::newRow("in use, lock file")
        << "Com3 (/dev/ttyUSB0): the port is in use by another program (lock file "
           "/var/lock/LCK..ttyUSB0)"
        << "Close that program, " + again.arg(3);
    QTest::newRow("left-over lock that cannot be removed")
        << "Com3 (/dev/ttyUSB0): the lock file /var/lock/LCK..ttyUSB0 is left over from process "
           "99, which has ended, and cannot be removed (Permission denied); remove it and open "
           "the port again"
        << "";
    QTest::newRow("no port chosen") << "No serial port is selected"
                                    << "Pick a port in the Serial Port list.";
    QTest::newRow("device gone") << "Com2 (/dev/ttyUSB1): the device hung up"
                                 << "Check the cable and the adapter, " + again.arg(2);
    QTest::newRow("input/output error") << "Com1 (/dev/fake1): Input/output error"
                                        << "Check the cable and the adapter, " + again.arg(1);
#ifdef Q_OS_WIN
    QTest::newRow("access denied") << "Com4 (COM4): Access is denied."
                                   << "Close the program that holds COM4, " + again.arg(4);
    QTest::newRow("no such port")
        << "Com9 (COM9): The system cannot find the file specified."
        << "Plug the adapter in and look up its COM number in Device Manager, then pick that "
           "port in the Serial Port list.";
#else
    QTest::newRow("not in the dialout group")
        << "Com3 (/dev/ttyS2): Permission denied; your user needs to be in the dialout group"
        << "Join the dialout group (sudo adduser $USER dialout) and log in again, " + again.arg(3);
    QTest::newRow("permission denied")
        << "Com3 (/dev/ttyS2): Permission denied"
        << "Join the dialout group (sudo adduser $USER dialout) and log in again, " + again.arg(3);
    const QString link = link::defaultPortsDir() + QStringLiteral("/com9");
    QTest::newRow("no device, no link")
        << "Com9 (/dev/ttyS8): No such file or directory"
        << "Plug the adapter in, or make the ports link for it (ln -sf "
           "/dev/serial/by-id/<adapter> " +
               link + "), " + again.arg(9);
    QTest::newRow("a link that leads nowhere")
        << "Com9 (" + link + "): No such file or directory"
        << "Plug the adapter in, or point the ports link at it (ln -sf "
           "/dev/serial/by-id/<adapter> " +
               link + "), " + again.arg(9);
    QTest::newRow("not a serial device")
        << "Com5 (/home/me/.config/HV7PANEL/ports/com5): Inappropriate ioctl for device"
        << "/home/me/.config/HV7PANEL/ports/com5 is not a serial port: point the ports link at "
           "the adapter's device, " +
               again.arg(5);
#endif
}

void NextStepTest::portFailures()
{
    QFETCH(QString, failure);
    QFETCH(QString, step);
    QCOMPARE(panel::portNextStep(failure), step);
}

void NextStepTest::failureKeepsItsWordsFirst()
{
    const QString failure = QStringLiteral("Com9 (/dev/ttyS8): the device hung up");
    QCOMPARE(panel::withPortNextStep(failure),
             failure + QStringLiteral("\nCheck the cable and the adapter, then pick Com9 again "
                                      "in the Serial Port list."));
    // A failure that already says what to do is left as it is.
    const QString said = QStringLiteral("Com3 (/dev/ttyS2): the lock file x is left over from "
                                        "process 9, which has ended, and cannot be removed (y); "
                                        "remove it and open the port again");
    QCOMPARE(panel::withPortNextStep(said), said);
}

void NextStepTest::savingPreferences_data()
{
    QTest::addColumn<QString>("why"); // the system's words
    QTest::addColumn<QString>("step");
    const QString again = QStringLiteral(", then change a setting again to store them all.");
    QTest::newRow("disk full") << "No space left on device"
                               << "Free some space on that disk" + again;
    QTest::newRow("quota") << "Disk quota exceeded"
                           << "Free some space on that disk" + again;
    QTest::newRow("no right") << "Permission denied"
                              << "Make the file and its folder writable for your user" + again;
    QTest::newRow("read-only file")
        << "/home/me/.config/HV7PANEL/HV7PANEL.conf is read-only"
        << "Make the file and its folder writable for your user" + again;
    QTest::newRow("read-only disk")
        << "Read-only file system"
        << "Make the file and its folder writable for your user" + again;
    QTest::newRow("a file where the folder should be")
        << "Not a directory"
        << "Check that the folder exists and can be written" + again;
}

void NextStepTest::savingPreferences()
{
    QFETCH(QString, why);
    QFETCH(QString, step);
    QCOMPARE(panel::savingNextStep(why), step);
}

QTEST_MAIN(NextStepTest)
#include "test_nextstep.moc"
