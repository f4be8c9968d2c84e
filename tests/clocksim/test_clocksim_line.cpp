// SPDX-License-Identifier: MIT
#include "clocksimulator.h"
#include "configfolder.h"
#include "wire.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

using namespace hv::clocksim;
using hv::wire::fromHex;

namespace {

const QByteArray kReadDevice = fromHex("01FA85");
const QByteArray kFactoryDump0 = fromHex("FD 4520200000003200000000000000002B00 FC");

// What the panel does: open the device by path, raw, with plain termios.
int openLikeThePanel(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return -1;
    termios t{};
    ::tcgetattr(fd, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(fd, TCSANOW, &t);
    return fd;
}

// Collects bytes from fd, pumping the event loop, until count have come or the deadline passes.
QByteArray readBytes(int fd, int count, int deadlineMs = 3000)
{
    QByteArray got;
    // The caller compares what came; a short read shows there.
    [[maybe_unused]] const bool complete = QTest::qWaitFor(
        [&] {
            char buf[256];
            ssize_t n = 0;
            while ((n = ::read(fd, buf, sizeof buf)) > 0)
                got.append(buf, int(n));
            return got.size() >= count;
        },
        deadlineMs);
    return got;
}

bool writeAll(int fd, const QByteArray &bytes)
{
    return ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
}

struct Fd
{
    int fd = -1;
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

// The simulator on real descriptors: its own pty, a serial device, an fd it is given, the comN
// link.
class TestClocksimLine : public QObject
{
    Q_OBJECT
private slots:
    void readDeviceOverItsOwnPty();
    void timeFrameOverThePty();
    void panelMayCloseAndReopenItsSide();
    void attachedMasterFd();
    void deviceIsSetTo9600_8N1();
    void portsFolderFollowsXdgConfigHome_data();
    void portsFolderFollowsXdgConfigHome();
    void portLinkPutsBackWhatWasThere_data();
    void portLinkPutsBackWhatWasThere();
    void sideFilesOfEndedRunsArePutBackNewestFirst_data();
    void sideFilesOfEndedRunsArePutBackNewestFirst();
    void disappearsAndComesBackOnANewPty();
    void floodOfRequestsLeavesTimeFramesOnTime();
    void answersWaitForTheLineAndAllArrive();
};

void TestClocksimLine::readDeviceOverItsOwnPty()
{
    ClockSimulator sim(0);
    QString error;
    QVERIFY2(sim.openPty(&error), qPrintable(error));
    QVERIFY(sim.devicePath().startsWith(QLatin1String("/dev/pts/")));

    Fd panel{openLikeThePanel(sim.devicePath())};
    QVERIFY(panel.fd >= 0);
    QVERIFY(writeAll(panel.fd, kReadDevice));
    QCOMPARE(readBytes(panel.fd, 19), kFactoryDump0);
}

void TestClocksimLine::timeFrameOverThePty()
{
    ClockSimulator sim(0);
    QVERIFY(sim.openPty());
    sim.setHostClock(
        [] { return QDateTime(QDate(2024, 3, 15), QTime(12, 0, 0), Qt::UTC).toMSecsSinceEpoch(); });
    Fd panel{openLikeThePanel(sim.devicePath())};
    sim.emitTimeFrameNow();
    // 12:00 UTC in zone -5 with summer time (15 March): 08:00:00.
    QCOMPARE(readBytes(panel.fd, 14), fromHex("FF 0000000000 00 0F 03 18 08 00 09 FE"));
}

void TestClocksimLine::panelMayCloseAndReopenItsSide()
{
    ClockSimulator sim(0);
    QVERIFY(sim.openPty());
    for (int round = 0; round < 2; ++round) {
        {
            Fd panel{openLikeThePanel(sim.devicePath())};
            QVERIFY(panel.fd >= 0);
            QVERIFY(writeAll(panel.fd, kReadDevice));
            QCOMPARE(readBytes(panel.fd, 19), kFactoryDump0);
        }
        // Let the simulator look at its master while no panel holds the slave.
        QCoreApplication::processEvents();
    }
    // The line outlived the panel's close: it still hears and answers.
    QCOMPARE(sim.stats().commandsReceived, 2);
}

void TestClocksimLine::attachedMasterFd()
{
    int master = -1;
    int slave = -1;
    QCOMPARE(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    Fd masterFd{master};
    Fd slaveFd{slave};
    termios t{};
    ::tcgetattr(slave, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(slave, TCSANOW, &t);
    ::fcntl(slave, F_SETFL, ::fcntl(slave, F_GETFL) | O_NONBLOCK);

    ClockSimulator sim(1);
    sim.attachFd(master, false);
    QSignalSpy received(&sim, &ClockSimulator::frameReceived);
    QVERIFY(writeAll(slave, fromHex("3505FA85") + kReadDevice));
    QCOMPARE(readBytes(slave, 19), fromHex("FD 7521200000003200000000000000000300 FC"));
    QCOMPARE(received.count(), 2);
}

void TestClocksimLine::deviceIsSetTo9600_8N1()
{
    // A pty slave stands in for the serial port; the test holds the master as the far end.
    int master = -1;
    int slave = -1;
    QCOMPARE(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    Fd masterFd{master};
    const QString path = QString::fromLocal8Bit(::ttyname(slave));
    ::close(slave);
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);

    ClockSimulator sim(0);
    QString error;
    QVERIFY2(sim.openDevice(path, &error), qPrintable(error));
    QCOMPARE(sim.devicePath(), path);

    Fd probe{::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK)};
    termios t{};
    QCOMPARE(::tcgetattr(probe.fd, &t), 0);
    QCOMPARE(::cfgetospeed(&t), speed_t(B9600));
    QCOMPARE(::cfgetispeed(&t), speed_t(B9600));
    QCOMPARE(t.c_cflag & CSIZE, tcflag_t(CS8));
    QCOMPARE(t.c_cflag & (PARENB | CSTOPB | CRTSCTS), tcflag_t(0));
    QCOMPARE(t.c_lflag & (ICANON | ECHO), tcflag_t(0));

    QVERIFY(writeAll(master, kReadDevice));
    QCOMPARE(readBytes(master, 19), kFactoryDump0);

    QVERIFY(!sim.openDevice(QStringLiteral("/nonexistent/ttyS99"), &error));
    QVERIFY(error.contains(QLatin1String("/nonexistent/ttyS99")));
}

void TestClocksimLine::portsFolderFollowsXdgConfigHome_data()
{
    QTest::addColumn<bool>("set");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("ports"); // "~" stands for the home folder

    const QString home = QStringLiteral("~/.config/HV7PANEL/ports");
    QTest::newRow("absolute") << true << QByteArray("/tmp/somewhere")
                              << QStringLiteral("/tmp/somewhere/HV7PANEL/ports");
    QTest::newRow("unset") << false << QByteArray() << home;
    QTest::newRow("empty") << true << QByteArray("") << home;
    // The panel never reads a folder below wherever it was started: a relative value is ignored.
    QTest::newRow("relative") << true << QByteArray("somewhere/config") << home;
    QTest::newRow("dot-relative") << true << QByteArray("./config") << home;
    QTest::newRow("tilde is not expanded") << true << QByteArray("~/config") << home;
}

void TestClocksimLine::portsFolderFollowsXdgConfigHome()
{
    QFETCH(bool, set);
    QFETCH(QByteArray, value);
    QFETCH(QString, ports);

    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    const bool wasSet = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    const auto restore = qScopeGuard([&] {
        if (wasSet)
            qputenv("XDG_CONFIG_HOME", saved);
        else
            qunsetenv("XDG_CONFIG_HOME");
    });
    if (set)
        qputenv("XDG_CONFIG_HOME", value);
    else
        qunsetenv("XDG_CONFIG_HOME");
    if (ports.startsWith(QLatin1Char('~')))
        ports.replace(0, 1, QDir::homePath());
    QCOMPARE(defaultPortsDir(), ports);
}

void TestClocksimLine::portLinkPutsBackWhatWasThere_data()
{
    QTest::addColumn<QString>("before"); // "", "link" or "file"
    QTest::newRow("nothing there") << QString();
    QTest::newRow("another link") << QStringLiteral("link");
    QTest::newRow("a plain file") << QStringLiteral("file");
}

void TestClocksimLine::portLinkPutsBackWhatWasThere()
{
    QFETCH(QString, before);
    QTemporaryDir config;
    const QString ports = config.path() + QStringLiteral("/HV7PANEL/ports"); // not there yet
    const QString entry = ports + QStringLiteral("/com7");
    if (!before.isEmpty())
        QVERIFY(QDir().mkpath(ports));
    if (before == QLatin1String("link"))
        QVERIFY(QFile::link(QStringLiteral("/dev/ttyUSB-elsewhere"), entry));
    if (before == QLatin1String("file")) {
        QFile f(entry);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("keep me");
    }

    auto sim = std::make_unique<ClockSimulator>(0);
    QVERIFY(sim->openPty());
    QString error;
    QVERIFY2(sim->linkPort(7, ports, &error), qPrintable(error));
    QCOMPARE(sim->portEntry(), entry);
    QCOMPARE(QFileInfo(entry).symLinkTarget(), sim->devicePath());
    {
        Fd panel{openLikeThePanel(entry)};
        QVERIFY(writeAll(panel.fd, kReadDevice));
        QCOMPARE(readBytes(panel.fd, 19), kFactoryDump0);
    }

    sim.reset();
    const QFileInfo after(entry);
    if (before.isEmpty()) {
        QVERIFY(!after.exists() && !after.isSymLink());
    } else if (before == QLatin1String("link")) {
        QVERIFY(after.isSymLink());
        QCOMPARE(after.symLinkTarget(), QStringLiteral("/dev/ttyUSB-elsewhere"));
    } else {
        QVERIFY(!after.isSymLink());
        QFile f(entry);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("keep me"));
    }
    // Nothing of ours is left lying in the folder.
    QCOMPARE(QDir(ports).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
             before.isEmpty() ? QStringList() : QStringList{QStringLiteral("com7")});
}

void TestClocksimLine::sideFilesOfEndedRunsArePutBackNewestFirst_data()
{
    QTest::addColumn<bool>("secondRunGoesOn"); // else both runs have ended
    QTest::newRow("two runs on com7, both ended") << false;
    QTest::newRow("the later run still going") << true;
}

// Two runs on com7 one after the other, the first keeping the user's link aside, the second the
// first's; neither put anything back. What ended is undone newest first, as the runs would have
// done on leaving; what a run still going keeps aside is its own.
void TestClocksimLine::sideFilesOfEndedRunsArePutBackNewestFirst()
{
    QFETCH(bool, secondRunGoesOn);
    // Stand-ins for the two runs: a process id that has ended, or one still running.
    QProcess first;
    QProcess second;
    const auto startRun = [](QProcess &run) {
        run.start(QStringLiteral("sleep"), {QStringLiteral("60")});
        return run.waitForStarted() ? run.processId() : 0;
    };
    const auto end = [](QProcess &run) {
        run.kill();
        return run.waitForFinished();
    };
    const qint64 firstPid = startRun(first);
    const qint64 secondPid = startRun(second);
    QVERIFY(firstPid > 0 && secondPid > 0);
    const auto stop = qScopeGuard([&] { end(second); });
    QVERIFY(end(first));
    if (!secondRunGoesOn)
        QVERIFY(end(second));

    QTemporaryDir config;
    const QString ports = config.path();
    const QString entry = ports + QStringLiteral("/com7");
    const QString firstSide = QStringLiteral("%1.clocksim-saved-%2-1000").arg(entry).arg(firstPid);
    const QString secondSide =
        QStringLiteral("%1.clocksim-saved-%2-2000").arg(entry).arg(secondPid);
    QVERIFY(QFile::link(QStringLiteral("/dev/ttyUSB0"), firstSide));
    QVERIFY(QFile::link(QStringLiteral("/dev/pts/first"), secondSide));
    QVERIFY(QFile::link(QStringLiteral("/dev/pts/second"), entry));

    auto sim = std::make_unique<ClockSimulator>(0);
    QVERIFY(sim->openPty());
    QString error;
    QVERIFY2(sim->linkPort(7, ports, &error), qPrintable(error));
    QCOMPARE(QFileInfo(entry).symLinkTarget(), sim->devicePath());
    QCOMPARE(sim->portRecovered().size(), secondRunGoesOn ? 0 : 2);
    sim.reset();

    if (secondRunGoesOn) {
        QCOMPARE(QFileInfo(entry).symLinkTarget(), QStringLiteral("/dev/pts/second"));
        QVERIFY(QFileInfo(secondSide).isSymLink());
        QVERIFY(QFileInfo(firstSide).isSymLink());
    } else {
        QCOMPARE(QFileInfo(entry).symLinkTarget(), QStringLiteral("/dev/ttyUSB0"));
        QCOMPARE(QDir(ports).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
                 QStringList{QStringLiteral("com7")});
    }
}

void TestClocksimLine::disappearsAndComesBackOnANewPty()
{
    QTemporaryDir config;
    const QString ports = config.path() + QStringLiteral("/ports");
    ClockSimulator sim(0);
    QVERIFY(sim.openPty());
    QVERIFY(sim.linkPort(5, ports));
    const QString entry = sim.portEntry();

    Fd panel{openLikeThePanel(entry)};
    QVERIFY(panel.fd >= 0);
    QSignalSpy lost(&sim, &ClockSimulator::lineLost);
    QSignalSpy back(&sim, &ClockSimulator::lineBack);
    sim.disappearFor(100);
    QCOMPARE(lost.count(), 1);
    QVERIFY(!sim.isLineOpen());

    // The panel's side sees the line fail.
    pollfd p{panel.fd, POLLIN, 0};
    QCOMPARE(::poll(&p, 1, 0), 1);
    QVERIFY(p.revents & (POLLHUP | POLLERR));
    char byte = 0;
    const ssize_t n = ::read(panel.fd, &byte, 1); // a hung-up tty: end of file or EIO
    QVERIFY(n == 0 || (n < 0 && errno == EIO));
    // Nothing goes out while away.
    sim.emitTimeFrameNow();
    QCOMPARE(sim.stats().framesWithheld, 1);

    QVERIFY(QTest::qWaitFor([&] { return back.count() == 1; }, 3000));
    QVERIFY(sim.isLineOpen());
    QCOMPARE(back.at(0).at(0).toString(), sim.devicePath());
    QCOMPARE(QFileInfo(entry).symLinkTarget(), sim.devicePath());

    ::close(panel.fd);
    panel.fd = openLikeThePanel(entry);
    QVERIFY(panel.fd >= 0);
    QVERIFY(writeAll(panel.fd, kReadDevice));
    QCOMPARE(readBytes(panel.fd, 19), kFactoryDump0);
}

void TestClocksimLine::floodOfRequestsLeavesTimeFramesOnTime()
{
    ClockSimulator sim(0);
    QVERIFY(sim.openPty());
    Fd panel{openLikeThePanel(sim.devicePath())};
    QVERIFY(panel.fd >= 0);
    sim.start();

    // A panel side gone wild: for FloodSeconds it writes read-device requests as fast as the
    // line takes them, reads what comes back and counts the time frames in it (FF, 12 bytes
    // below FE, FE: no payload byte of either frame comes near FE).
    constexpr int FloodSeconds = 4;
    std::atomic<bool> done{false};
    qint64 written = 0;
    int timeFrames = 0;
    std::thread flooder([&] {
        const QByteArray requests = kReadDevice.repeated(512);
        QByteArray heard;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(FloodSeconds);
        while (std::chrono::steady_clock::now() < end) {
            pollfd p{panel.fd, POLLIN | POLLOUT, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            if (p.revents & POLLOUT) {
                const ssize_t n = ::write(panel.fd, requests.constData(), size_t(requests.size()));
                written += n > 0 ? n : 0;
            }
            char buf[4096];
            ssize_t n = 0;
            while ((n = ::read(panel.fd, buf, sizeof buf)) > 0)
                heard.append(buf, int(n));
            for (int at = int(heard.indexOf('\xFF')); at >= 0 && at + 14 <= heard.size();
                 at = int(heard.indexOf('\xFF'))) {
                timeFrames += heard.at(at + 13) == '\xFE' ? 1 : 0;
                heard.remove(0, at + 1);
            }
            heard = heard.right(13);
        }
        done = true;
    });
    const bool ended = QTest::qWaitFor([&] { return done.load(); }, 3 * FloodSeconds * 1000);
    flooder.join();
    QVERIFY(ended);

    QVERIFY2(written > 100 * 1024, qPrintable(QString::number(written)));
    // One frame a second, give or take the one a second boundary may cut off.
    QVERIFY2(timeFrames >= FloodSeconds - 1, qPrintable(QString::number(timeFrames)));
}

void TestClocksimLine::answersWaitForTheLineAndAllArrive()
{
    ClockSimulator sim(0);
    QVERIFY(sim.openPty());
    Fd panel{openLikeThePanel(sim.devicePath())};
    QVERIFY(panel.fd >= 0);

    // Far more answers than the line and the simulator's own output hold at once: the clock
    // must take no more requests than it can answer, and lose none of the answers.
    constexpr int Requests = 20000;
    const QByteArray all = kReadDevice.repeated(Requests);
    qsizetype sent = 0;
    QByteArray heard;
    const bool finished = QTest::qWaitFor(
        [&] {
            const ssize_t n = ::write(panel.fd, all.constData() + sent, size_t(all.size() - sent));
            sent += n > 0 ? n : 0;
            char buf[4096]; // a reader slower than the clock can write
            const ssize_t got = ::read(panel.fd, buf, sizeof buf);
            if (got > 0)
                heard.append(buf, int(got));
            return heard.size() >= Requests * kFactoryDump0.size();
        },
        20000);
    QVERIFY2(finished, qPrintable(QStringLiteral("%1 of %2 bytes sent, %3 heard")
                                      .arg(sent)
                                      .arg(all.size())
                                      .arg(heard.size())));
    QCOMPARE(heard.size(), Requests * kFactoryDump0.size());
    QVERIFY(heard == kFactoryDump0.repeated(Requests));
    QCOMPARE(sim.stats().commandsReceived, Requests);
}

QTEST_GUILESS_MAIN(TestClocksimLine)
#include "test_clocksim_line.moc"
