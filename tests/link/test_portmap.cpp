// SPDX-License-Identifier: MIT
#include "link/portmap.h"
#include "link/systemseriallink.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using hv::link::deviceForPort;
using hv::link::SystemSerialLink;

// Which device a port number reaches, and how warnings name it.
class TestPortMap : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void deviceAndLabel_data();
    void deviceAndLabel();

private:
    QTemporaryDir m_root;
};

namespace {

enum class Entry { None, Link, DanglingLink, File };

} // namespace

Q_DECLARE_METATYPE(Entry)

void TestPortMap::init()
{
    QVERIFY(m_root.isValid());
    // Start every row from an empty ports folder.
    QDir ports(m_root.filePath(QStringLiteral("ports")));
    QVERIFY(ports.removeRecursively());
    QVERIFY(QDir().mkpath(ports.path()));
}

void TestPortMap::deviceAndLabel_data()
{
    QTest::addColumn<QString>("entryName");
    QTest::addColumn<Entry>("entry");
    QTest::addColumn<int>("port");
    // "@" stands for the ports folder.
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("label");

    QTest::newRow("no entry, Com1 is ttyS0") << QString() << Entry::None << 1 << "/dev/ttyS0"
                                             << "Com1 (/dev/ttyS0)";
    QTest::newRow("no entry, Com3 is ttyS2") << QString() << Entry::None << 3 << "/dev/ttyS2"
                                             << "Com3 (/dev/ttyS2)";
    QTest::newRow("no entry, Com50 is ttyS49") << QString() << Entry::None << 50 << "/dev/ttyS49"
                                               << "Com50 (/dev/ttyS49)";
    QTest::newRow("link is named, not resolved") << "com3" << Entry::Link << 3 << "@/com3"
                                                 << "Com3 (@/com3)";
    QTest::newRow("link for Com1") << "com1" << Entry::Link << 1 << "@/com1"
                                   << "Com1 (@/com1)";
    QTest::newRow("link for Com50") << "com50" << Entry::Link << 50 << "@/com50"
                                    << "Com50 (@/com50)";
    QTest::newRow("dangling link still names the entry")
        << "com7" << Entry::DanglingLink << 7 << "@/com7"
        << "Com7 (@/com7)";
    QTest::newRow("plain file entry is used as is") << "com4" << Entry::File << 4 << "@/com4"
                                                    << "Com4 (@/com4)";
    QTest::newRow("com30 is not Com3") << "com30" << Entry::Link << 3 << "/dev/ttyS2"
                                       << "Com3 (/dev/ttyS2)";
    QTest::newRow("com3 is not Com30") << "com3" << Entry::Link << 30 << "/dev/ttyS29"
                                       << "Com30 (/dev/ttyS29)";
    QTest::newRow("names are lower case") << "COM3" << Entry::Link << 3 << "/dev/ttyS2"
                                          << "Com3 (/dev/ttyS2)";
}

void TestPortMap::deviceAndLabel()
{
#ifdef Q_OS_WIN
    QSKIP("Windows maps Com N to COMN");
#endif
    QFETCH(QString, entryName);
    QFETCH(Entry, entry);
    QFETCH(int, port);
    QFETCH(QString, device);
    QFETCH(QString, label);

    const QString portsDir = m_root.filePath(QStringLiteral("ports"));
    const QString entryPath = portsDir + QLatin1Char('/') + entryName;
    switch (entry) {
    case Entry::None:
        break;
    case Entry::Link:
        QVERIFY(QFile::link(QStringLiteral("/dev/null"), entryPath));
        break;
    case Entry::DanglingLink:
        QVERIFY(QFile::link(m_root.filePath(QStringLiteral("unplugged")), entryPath));
        break;
    case Entry::File: {
        QFile file(entryPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        break;
    }
    }
    device.replace(QLatin1Char('@'), portsDir);
    label.replace(QLatin1Char('@'), portsDir);

    QCOMPARE(deviceForPort(port, portsDir), device);

    SystemSerialLink link(portsDir);
    link.setPortNumber(port);
    QCOMPARE(link.portLabel(), label);
}

QTEST_GUILESS_MAIN(TestPortMap)
#include "test_portmap.moc"
