// SPDX-License-Identifier: MIT
#include "link/portdevice.h"
#include "nonregularfile.h"
#include "ptypair.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_LINUX
#include "capabilities.h"

#include <linux/capability.h>
#endif

using hv::link::PortHolder;
using hv::test::NonRegularFile;
using hv::test::PtyPair;

namespace {

// One process of a made-up /proc: what each of its descriptors leads to. "line" is the
// pseudo-terminal under test, "null" /dev/null, "master" the line's master side, "other master"
// another pseudo-terminal's, "pipe" a pipe.
struct FakeProcess
{
    qint64 pid = 0;
    QString name;
    QStringList fds;
};

} // namespace

Q_DECLARE_METATYPE(FakeProcess)
Q_DECLARE_METATYPE(QList<FakeProcess>)

// What the device behind a port is, and which other processes have it open.
class TestPortDevice : public QObject
{
    Q_OBJECT

private slots:
    void whatCanBeASerialLine_data();
    void whatCanBeASerialLine();
    void holdersFromTheirDescriptors_data();
    void holdersFromTheirDescriptors();
    void processesThisUserMayNotInspectAreUnseen();

private:
    bool addProcess(const QString &root, const FakeProcess &process, const PtyPair &line);
};

void TestPortDevice::whatCanBeASerialLine_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<bool>("refused");
    QTest::newRow("a pseudo-terminal") << "pty" << false;
    QTest::newRow("a terminal the system lists (/dev/tty)") << "/dev/tty" << false;
    QTest::newRow("not there: opening names it") << "missing" << false;
    QTest::newRow("a regular file") << "file" << true;
    QTest::newRow("a FIFO") << "fifo" << true;
    QTest::newRow("a socket") << "socket" << true;
    QTest::newRow("a folder") << "folder" << true;
    QTest::newRow("a device outside the terminals (/dev/null)") << "/dev/null" << true;
    // Without the system's word, the device is tried (and fails when opened as a terminal).
    QTest::newRow("/dev/null where the system says nothing") << "/dev/null, no sysfs" << false;
}

void TestPortDevice::whatCanBeASerialLine()
{
    QFETCH(QString, what);
    QFETCH(bool, refused);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString sysRoot = QStringLiteral("/sys");
    QString path;
    std::unique_ptr<PtyPair> pty;
    std::unique_ptr<NonRegularFile> special;
    if (what == QLatin1String("pty")) {
        pty = std::make_unique<PtyPair>();
        QVERIFY2(pty->isValid(), qPrintable(pty->error()));
        path = pty->slavePath();
    } else if (what.startsWith(QLatin1String("/dev/"))) {
        path = what.section(QLatin1Char(','), 0, 0);
        if (!QFileInfo::exists(path))
            QSKIP("this system has no such device");
        if (what.contains(QLatin1String("no sysfs")))
            sysRoot = dir.path();
    } else if (what == QLatin1String("missing")) {
        path = dir.filePath(QStringLiteral("ttyUSB9"));
    } else if (what == QLatin1String("file")) {
        path = dir.filePath(QStringLiteral("file"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
    } else {
        const NonRegularFile::Kind kind = what == QLatin1String("fifo") ? NonRegularFile::Fifo
                                          : what == QLatin1String("socket")
                                              ? NonRegularFile::Socket
                                              : NonRegularFile::Folder;
        special = std::make_unique<NonRegularFile>(kind, QStringLiteral("port"));
        QVERIFY2(special->error().isEmpty(), qPrintable(special->error()));
        path = special->path();
    }
    QCOMPARE(hv::link::isNoSerialLine(path, sysRoot), refused);
}

void TestPortDevice::holdersFromTheirDescriptors_data()
{
    QTest::addColumn<QList<FakeProcess>>("processes");
    QTest::addColumn<QList<qint64>>("holders");

    QTest::newRow("nobody") << QList<FakeProcess>{{200, "bash", {"null", "pipe"}}}
                            << QList<qint64>{};
    QTest::newRow("a forgotten cat")
        << QList<FakeProcess>{{200, "bash", {"null"}}, {4321, "cat", {"null", "line"}}}
        << QList<qint64>{4321};
    // A simulator or terminal holds the master and keeps the slave open too.
    QTest::newRow("the line's far end")
        << QList<FakeProcess>{{300, "horavane3-clock", {"master", "line", "pipe"}}}
        << QList<qint64>{};
    QTest::newRow("another line's master is no excuse")
        << QList<FakeProcess>{{300, "screen", {"other master", "line"}}} << QList<qint64>{300};
    QTest::newRow("several, lowest first")
        << QList<FakeProcess>{{900, "minicom", {"line"}},
                              {150, "cat", {"line", "line"}},
                              {300, "horavane3-clock", {"master", "line"}}}
        << QList<qint64>{150, 900};
}

bool TestPortDevice::addProcess(const QString &root, const FakeProcess &process,
                                const PtyPair &line)
{
    const QString folder = QStringLiteral("%1/%2").arg(root).arg(process.pid);
    if (!QDir().mkpath(folder + QStringLiteral("/fd")) ||
        !QDir().mkpath(folder + QStringLiteral("/fdinfo")))
        return false;
    QFile comm(folder + QStringLiteral("/comm"));
    if (!comm.open(QIODevice::WriteOnly))
        return false;
    comm.write(process.name.toLocal8Bit() + '\n');
    const int lineIndex = QFileInfo(line.slavePath()).fileName().toInt();
    for (int fd = 0; fd < process.fds.size(); ++fd) {
        const QString what = process.fds.at(fd);
        const QString link = QStringLiteral("%1/fd/%2").arg(folder).arg(fd);
        QString target = QStringLiteral("pipe:[4711]");
        int index = -1;
        if (what == QLatin1String("line"))
            target = line.slavePath();
        else if (what == QLatin1String("null"))
            target = QStringLiteral("/dev/null");
        else if (what.endsWith(QLatin1String("master"))) {
            target = QStringLiteral("/dev/ptmx");
            index = what == QLatin1String("master") ? lineIndex : lineIndex + 1;
        }
        if (!QFile::link(target, link))
            return false;
        QFile info(QStringLiteral("%1/fdinfo/%2").arg(folder).arg(fd));
        if (!info.open(QIODevice::WriteOnly))
            return false;
        info.write("pos:\t0\nflags:\t02\n");
        if (index >= 0)
            info.write(QStringLiteral("tty-index:\t%1\n").arg(index).toLatin1());
    }
    return true;
}

void TestPortDevice::holdersFromTheirDescriptors()
{
    QFETCH(QList<FakeProcess>, processes);
    QFETCH(QList<qint64>, holders);
    PtyPair line;
    QVERIFY2(line.isValid(), qPrintable(line.error()));
    QTemporaryDir proc;
    QVERIFY(proc.isValid());
    for (const FakeProcess &process : processes)
        QVERIFY(addProcess(proc.path(), process, line));
    // What else /proc holds is no process.
    QVERIFY(QFile::link(QStringLiteral("4321"), proc.filePath(QStringLiteral("self"))));
    QVERIFY(QDir().mkpath(proc.filePath(QStringLiteral("sys/fd"))));

    QList<qint64> found;
    const QList<PortHolder> all = hv::link::portHolders(line.slavePath(), proc.path());
    for (const PortHolder &holder : all) {
        found.append(holder.pid);
        const auto named = std::find_if(processes.begin(), processes.end(),
                                        [&](const FakeProcess &p) { return p.pid == holder.pid; });
        QVERIFY(named != processes.end());
        QCOMPARE(holder.name, named->name);
    }
    QCOMPARE(found, holders);
}

void TestPortDevice::processesThisUserMayNotInspectAreUnseen()
{
#ifdef Q_OS_LINUX
    PtyPair line;
    QVERIFY2(line.isValid(), qPrintable(line.error()));
    QTemporaryDir proc;
    QVERIFY(addProcess(proc.path(), {500, "cat", {"line"}}, line));
    QVERIFY(addProcess(proc.path(), {600, "getty", {"line"}}, line));
    const QString hidden = proc.filePath(QStringLiteral("600/fd"));
    QVERIFY(QFile::setPermissions(hidden, QFileDevice::Permissions()));
    // Root would look anyway; without these it sees what any user sees.
    const hv::test::WithoutCapabilities plain({CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH});

    const QList<PortHolder> all = hv::link::portHolders(line.slavePath(), proc.path());
    QCOMPARE(all.size(), 1);
    QCOMPARE(all.first().pid, 500);
    QFile::setPermissions(hidden,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
#else
    QSKIP("capabilities are Linux's");
#endif
}

QTEST_GUILESS_MAIN(TestPortDevice)
#include "test_portdevice.moc"
