// SPDX-License-Identifier: MIT
#include "link/portmap.h"
#include "link/serialdevices.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSerialPortInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace hv;
using link::SerialDevice;

// What each Com port leads to, the adapters the machine has, and the entries made for them.
// A made-up machine in a temporary folder: dev/ holds the "devices" (plain files), by-id/ their
// stable names, ports/ the Com entries.
class TestSerialDevices : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void portTargets_data();
    void portTargets();
    void stableNameIsTheLinkThatLeadsToTheDevice();
    void systemListCarriesWhatTheSystemSays();
    void portOfferedToAnAdapter();
    void entriesAreMadeButNeverOverwrittenUnasked_data();
    void entriesAreMadeButNeverOverwrittenUnasked();

private:
    QString at(const QString &relative) const { return m_root->filePath(relative); }
    void makeDevice(const QString &name);
    void makeLink(const QString &link, const QString &target);
    // The adapter: dev/ttyUSB0, by-id/usb-FTDI_FT232R_USB_UART_A1-if00-port0.
    SerialDevice adapter(const QString &description = QStringLiteral("FT232R USB UART")) const;

    std::optional<QTemporaryDir> m_root;
};

void TestSerialDevices::init()
{
    m_root.emplace();
    QVERIFY(m_root->isValid());
    for (const char *folder : {"dev", "by-id", "ports"})
        QVERIFY(QDir().mkpath(at(QLatin1String(folder))));
    makeDevice(QStringLiteral("ttyUSB0"));
    makeDevice(QStringLiteral("ttyACM0"));
    makeLink(QStringLiteral("by-id/usb-FTDI_FT232R_USB_UART_A1-if00-port0"),
             QStringLiteral("dev/ttyUSB0"));
}

void TestSerialDevices::makeDevice(const QString &name)
{
    QFile device(at(QStringLiteral("dev/") + name));
    QVERIFY(device.open(QIODevice::WriteOnly));
}

void TestSerialDevices::makeLink(const QString &link, const QString &target)
{
    QVERIFY(QFile::link(at(target), at(link)));
}

SerialDevice TestSerialDevices::adapter(const QString &description) const
{
    SerialDevice d;
    d.location = at(QStringLiteral("dev/ttyUSB0"));
    d.name = QStringLiteral("ttyUSB0");
    d.byId = at(QStringLiteral("by-id/usb-FTDI_FT232R_USB_UART_A1-if00-port0"));
    d.description = description;
    d.serialNumber = QStringLiteral("A1");
    return d;
}

void TestSerialDevices::portTargets_data()
{
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("entry");  // where ports/comN leads, under the root; none: empty
    QTest::addColumn<QString>("listed"); // "adapter", "adapter without words", "ttyS2" or ""
    QTest::addColumn<QString>("target");

    QTest::newRow("no entry: the built-in device") << 3 << ""
                                                   << ""
                                                   << "ttyS2";
    QTest::newRow("no entry, a built-in device the system lists") << 3 << ""
                                                                  << "ttyS2"
                                                                  << "ttyS2 (16550A UART)";
    QTest::newRow("entry by the stable name") << 3 << "by-id/usb-FTDI_FT232R_USB_UART_A1-if00-port0"
                                              << "adapter"
                                              << "ttyUSB0 (FT232R USB UART)";
    QTest::newRow("entry straight to the device") << 7 << "dev/ttyUSB0"
                                                  << "adapter"
                                                  << "ttyUSB0 (FT232R USB UART)";
    QTest::newRow("a device the system does not describe")
        << 3 << "by-id/usb-FTDI_FT232R_USB_UART_A1-if00-port0"
        << "adapter without words"
        << "ttyUSB0";
    QTest::newRow("a device the system does not list") << 4 << "dev/ttyACM0"
                                                       << "adapter"
                                                       << "ttyACM0";
    QTest::newRow("adapter unplugged") << 5 << "by-id/usb-Prolific_PL2303-if00-port0"
                                       << "adapter"
                                       << "usb-Prolific_PL2303-if00-port0 (not present)";
}

void TestSerialDevices::portTargets()
{
    QFETCH(int, port);
    QFETCH(QString, entry);
    QFETCH(QString, listed);
    QFETCH(QString, target);

    const QString ports = at(QStringLiteral("ports"));
    if (!entry.isEmpty())
        makeLink(QStringLiteral("ports/com%1").arg(port), entry);
    QList<SerialDevice> devices;
    if (listed == QLatin1String("adapter"))
        devices << adapter();
    if (listed == QLatin1String("adapter without words"))
        devices << adapter(QString());
    if (listed == QLatin1String("ttyS2"))
        devices << SerialDevice{QStringLiteral("/dev/ttyS2"),
                                QStringLiteral("ttyS2"),
                                QString(),
                                QStringLiteral("16550A UART"),
                                QString(),
                                QString()};
    QCOMPARE(link::portTarget(port, ports, devices), target);
}

void TestSerialDevices::stableNameIsTheLinkThatLeadsToTheDevice()
{
    makeLink(QStringLiteral("by-id/usb-Arduino_Uno_85-if00"), QStringLiteral("dev/ttyACM0"));
    const QString byId = at(QStringLiteral("by-id"));
    QCOMPARE(link::byIdName(at(QStringLiteral("dev/ttyUSB0")), byId),
             at(QStringLiteral("by-id/usb-FTDI_FT232R_USB_UART_A1-if00-port0")));
    QCOMPARE(link::byIdName(at(QStringLiteral("dev/ttyACM0")), byId),
             at(QStringLiteral("by-id/usb-Arduino_Uno_85-if00")));
    makeDevice(QStringLiteral("ttyS0"));
    QCOMPARE(link::byIdName(at(QStringLiteral("dev/ttyS0")), byId), QString());
    // No such folder where nothing is plugged in.
    QCOMPARE(link::byIdName(at(QStringLiteral("dev/ttyUSB0")), at(QStringLiteral("none"))),
             QString());
}

void TestSerialDevices::systemListCarriesWhatTheSystemSays()
{
    const auto ports = QSerialPortInfo::availablePorts();
    if (ports.isEmpty())
        QSKIP("the system lists no serial device here");
    // A stable name of our own for the first device the system lists.
    const QSerialPortInfo &first = ports.first();
    QVERIFY(QFile::link(first.systemLocation(), at(QStringLiteral("by-id/usb-Made_Up_1-if00"))));

    const QList<SerialDevice> listed =
        link::SystemSerialDevices(at(QStringLiteral("by-id"))).list();
    QCOMPARE(listed.size(), ports.size());
    for (int i = 0; i < ports.size(); ++i) {
        QCOMPARE(listed[i].location, ports[i].systemLocation());
        QCOMPARE(listed[i].name, ports[i].portName());
        QCOMPARE(listed[i].description, ports[i].description());
        QCOMPARE(listed[i].serialNumber, ports[i].serialNumber());
        QCOMPARE(listed[i].manufacturer, ports[i].manufacturer());
    }
    QCOMPARE(listed.first().byId, at(QStringLiteral("by-id/usb-Made_Up_1-if00")));
}

void TestSerialDevices::portOfferedToAnAdapter()
{
    const QString ports = at(QStringLiteral("ports"));
    // Com1 is a built-in port the system lists; Com2 has an entry (to something else).
    const SerialDevice builtIn{QStringLiteral("/dev/ttyS0"),
                               QStringLiteral("ttyS0"),
                               QString(),
                               QString(),
                               QString(),
                               QString()};
    makeLink(QStringLiteral("ports/com2"), QStringLiteral("dev/ttyACM0"));
    const QList<SerialDevice> devices{builtIn, adapter()};
    QCOMPARE(link::portLeadingTo(adapter(), ports), 0);
    QCOMPARE(link::freePort(devices, ports), 3);
    QCOMPARE(link::portLeadingTo(builtIn, ports), 1);

    // Once an entry leads to it, by any name, that port is the adapter's.
    makeLink(QStringLiteral("ports/com9"),
             QStringLiteral("by-id/usb-FTDI_FT232R_USB_UART_A1-if00-port0"));
    QCOMPARE(link::portLeadingTo(adapter(), ports), 9);
    QVERIFY(link::leadsTo(9, ports, adapter()));
    QVERIFY(!link::leadsTo(2, ports, adapter()));
}

void TestSerialDevices::entriesAreMadeButNeverOverwrittenUnasked_data()
{
    QTest::addColumn<QString>("there"); // "", "link", "dangling link", "file"
    QTest::addColumn<bool>("replace");
    QTest::addColumn<QString>("failure"); // a part of it, "@" the root; empty: made
    QTest::addColumn<QString>("leadsTo"); // where com3 leads afterwards, under the root

    const QString stable = QStringLiteral("by-id/usb-FTDI_FT232R_USB_UART_A1-if00-port0");
    QTest::newRow("nothing there") << "" << false << "" << stable;
    QTest::newRow("nothing there, replace allowed") << "" << true << "" << stable;
    QTest::newRow("a link, not to be replaced")
        << "link" << false << "it leads to @/dev/ttyACM0 already"
        << "dev/ttyACM0";
    QTest::newRow("a link replaced") << "link" << true << "" << stable;
    QTest::newRow("an unplugged adapter's link replaced")
        << "dangling link" << true << "" << stable;
    QTest::newRow("a file is never replaced")
        << "file" << true << "it is there already and is no link; move it away first"
        << "new/ports/com3";
}

void TestSerialDevices::entriesAreMadeButNeverOverwrittenUnasked()
{
    QFETCH(QString, there);
    QFETCH(bool, replace);
    QFETCH(QString, failure);
    QFETCH(QString, leadsTo);
    failure.replace(QLatin1Char('@'), m_root->path());

    // The ports folder is made when it is missing.
    const QString ports = at(QStringLiteral("new/ports"));
    const QString entry = ports + QStringLiteral("/com3");
    QVERIFY(QDir().mkpath(ports) || there.isEmpty());
    if (there == QLatin1String("link"))
        QVERIFY(QFile::link(at(QStringLiteral("dev/ttyACM0")), entry));
    if (there == QLatin1String("dangling link"))
        QVERIFY(QFile::link(at(QStringLiteral("dev/gone")), entry));
    if (there == QLatin1String("file")) {
        QFile file(entry);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    if (there.isEmpty())
        QVERIFY(QDir(ports).removeRecursively());

    const Status made = link::makePortEntry(3, adapter().byId, ports, replace);
    if (failure.isEmpty()) {
        QVERIFY2(made.ok(), qPrintable(made.description()));
    } else {
        QVERIFY(!made.ok());
        QVERIFY2(
            made.description().startsWith(QStringLiteral("Com3: %1 cannot be made").arg(entry)),
            qPrintable(made.description()));
        QVERIFY2(made.description().contains(failure), qPrintable(made.description()));
    }
    const QFileInfo result(entry);
    if (result.isSymLink())
        QCOMPARE(result.symLinkTarget(), at(leadsTo));
    else
        QCOMPARE(entry, at(leadsTo)); // the file, left as it was
    // Nothing is left beside it.
    QCOMPARE(QDir(ports).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("com3")});
}

QTEST_GUILESS_MAIN(TestSerialDevices)
#include "test_serialdevices.moc"
