// SPDX-License-Identifier: MIT
#include "clocksimulator.h"
#include "wire.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <fcntl.h>
#include <pty.h>
#include <random>
#include <unistd.h>

using namespace hv::clocksim;
using hv::wire::fromHex;

namespace {

const QByteArray kTimeFrame = fromHex("FF 0000000000 00 0F 03 18 08 00 09 FE");

// A simulator on a pty master the test opened, at a fixed host time, recording every write.
struct Rig
{
    explicit Rig(std::uint32_t seed = 1)
        : sim(0, seed)
    {
        ::openpty(&master, &slave, nullptr, nullptr, nullptr);
        ::fcntl(slave, F_SETFL, ::fcntl(slave, F_GETFL) | O_NONBLOCK);
        sim.attachFd(master, false);
        sim.setHostClock([] {
            return QDateTime(QDate(2024, 3, 15), QTime(12, 0), Qt::UTC).toMSecsSinceEpoch();
        });
        QObject::connect(&sim, &ClockSimulator::bytesWritten,
                         [this](const QByteArray &b) { writes << b; });
    }
    ~Rig()
    {
        ::close(master);
        ::close(slave);
    }
    QByteArray all() const { return writes.join(); }

    ClockSimulator sim;
    int master = -1;
    int slave = -1;
    QList<QByteArray> writes;
};

QList<QByteArray> damageMany(std::uint32_t seed, int frames)
{
    FaultInjector f(seed);
    f.settings().dropShare = 0.1;
    f.settings().corruptShare = 0.1;
    f.settings().garbageShare = 0.2;
    QList<QByteArray> out;
    for (int i = 0; i < frames; ++i)
        out << f.damage(kTimeFrame);
    return out;
}

} // namespace

// Misbehaviour on demand, and that the same seed misbehaves the same way.
class TestClocksimFaults : public QObject
{
    Q_OBJECT
private slots:
    void cleanLineSendsFramesWhole();
    void dropEverything();
    void corruptEverything();
    void garbageGoesBeforeTheFrame();
    void sharesAreFractionsOfBytes();
    void sameSeedSameFaults();
    void splitFramesArriveInPieces();
    void mergedFramesShareOneWrite();
    void silentClockNeitherSendsNorHears();
    void unfitDumps();
    void stuckBits_data();
    void stuckBits();
    void timeOffTheHostsAndMovedLater();
    void stalledFramesLeaveLater();
    void noiseFromThePanelIsSummedUpInTheLog();
};

void TestClocksimFaults::cleanLineSendsFramesWhole()
{
    Rig rig;
    rig.sim.emitTimeFrameNow();
    rig.sim.emitTimeFrameNow();
    QCOMPARE(rig.writes, (QList<QByteArray>{kTimeFrame, kTimeFrame}));
}

void TestClocksimFaults::dropEverything()
{
    Rig rig;
    rig.sim.faults().dropShare = 1.0;
    rig.sim.emitTimeFrameNow();
    rig.sim.feed(fromHex("01FA85"));
    QVERIFY(rig.writes.isEmpty());
    QCOMPARE(rig.sim.stats().dumpsSent, 1); // built and lost, not withheld
}

void TestClocksimFaults::corruptEverything()
{
    Rig rig;
    rig.sim.faults().corruptShare = 1.0;
    rig.sim.emitTimeFrameNow();
    QCOMPARE(rig.writes.size(), 1);
    const QByteArray sent = rig.writes.at(0);
    QCOMPARE(sent.size(), kTimeFrame.size());
    for (int i = 0; i < sent.size(); ++i)
        QVERIFY2(sent[i] != kTimeFrame[i], qPrintable(QStringLiteral("byte %1 unchanged").arg(i)));
}

void TestClocksimFaults::garbageGoesBeforeTheFrame()
{
    Rig rig;
    rig.sim.faults().garbageShare = 1.0;
    for (int i = 0; i < 20; ++i)
        rig.sim.emitTimeFrameNow();
    QCOMPARE(rig.writes.size(), 20);
    for (const QByteArray &w : rig.writes) {
        QVERIFY(w.endsWith(kTimeFrame));
        const qsizetype junk = w.size() - kTimeFrame.size();
        QVERIFY(junk >= 1 && junk <= 6);
    }
}

void TestClocksimFaults::sharesAreFractionsOfBytes()
{
    FaultInjector f(3);
    f.settings().dropShare = 0.25;
    int sent = 0;
    int arrived = 0;
    for (int i = 0; i < 400; ++i) {
        Damage d;
        const QByteArray out = f.damage(kTimeFrame, &d);
        QCOMPARE(int(out.size()), int(kTimeFrame.size()) - d.dropped); // the report adds up
        arrived += int(out.size());
        sent += int(kTimeFrame.size());
    }
    const double lost = 1.0 - double(arrived) / double(sent);
    QVERIFY2(lost > 0.2 && lost < 0.3, qPrintable(QString::number(lost)));
}

void TestClocksimFaults::sameSeedSameFaults()
{
    const QList<QByteArray> first = damageMany(7, 50);
    QCOMPARE(damageMany(7, 50), first);
    QVERIFY(damageMany(8, 50) != first);
    QVERIFY(first != QList<QByteArray>(50, kTimeFrame)); // the faults did something
}

void TestClocksimFaults::splitFramesArriveInPieces()
{
    Rig rig;
    rig.sim.faults().split = true;
    rig.sim.emitTimeFrameNow();
    rig.sim.emitTimeFrameNow();
    const QByteArray both = kTimeFrame + kTimeFrame;
    QVERIFY(QTest::qWaitFor([&] { return rig.all().size() >= both.size(); }, 3000));
    QCOMPARE(rig.all(), both);
    QVERIFY(rig.writes.size() >= 4);
    for (const QByteArray &w : rig.writes)
        QVERIFY(!w.isEmpty() && w.size() < kTimeFrame.size());
}

void TestClocksimFaults::mergedFramesShareOneWrite()
{
    Rig rig;
    rig.sim.faults().mergeFrames = 3;
    rig.sim.emitTimeFrameNow();
    rig.sim.emitTimeFrameNow();
    QVERIFY(rig.writes.isEmpty());
    rig.sim.feed(fromHex("01FA85"));
    QCOMPARE(rig.writes.size(), 1);
    QCOMPARE(rig.writes.at(0),
             kTimeFrame + kTimeFrame + fromHex("FD 4520200000003200000000000000002B00 FC"));
}

void TestClocksimFaults::silentClockNeitherSendsNorHears()
{
    Rig rig;
    rig.sim.setSilent(true);
    QSignalSpy received(&rig.sim, &ClockSimulator::frameReceived);
    rig.sim.emitTimeFrameNow();
    rig.sim.feed(fromHex("3505FA85 01FA85"));
    QVERIFY(rig.writes.isEmpty());
    QCOMPARE(received.count(), 2); // still logged
    QCOMPARE(int(rig.sim.clock().settings().zoneCode), 0x05);

    rig.sim.setSilent(false);
    rig.sim.feed(fromHex("01FA85"));
    QCOMPARE(rig.writes, QList<QByteArray>{fromHex("FD 4520200000003200000000000000002B00 FC")});
}

void TestClocksimFaults::unfitDumps()
{
    Rig rig;
    rig.sim.faults().unfitDumps = true;
    rig.sim.feed(fromHex("0C22380DFA85 01FA85"));
    // Zone code 63 (DST bit kept), SMPTE mode 6 (window kept), millisecond code 0; the rest as is.
    QCOMPARE(rig.writes,
             QList<QByteArray>{fromHex("FD 7F 20 26 38 22 0C 00 0000000000000000 2B 00 FC")});
    // The clock itself keeps its settings.
    QCOMPARE(int(rig.sim.clock().settings().zoneCode), 0x05);
}

void TestClocksimFaults::stuckBits_data()
{
    QTest::addColumn<int>("position"); // in the payload, 1 to 12
    QTest::addColumn<int>("mask");
    QTest::addColumn<bool>("atOne");
    QTest::addColumn<QByteArray>("frame");
    // 08:00:00 on 03-15-24, 9 satellites: the clock's factory zone at the rig's host time.
    QTest::newRow("seconds 0x20 at 1: 00 reads 32")
        << 6 << 0x20 << true << fromHex("FF 0000000000 20 0F 03 18 08 00 09 FE");
    QTest::newRow("minutes 0x01 at 1: 00 reads 01")
        << 11 << 0x01 << true << fromHex("FF 0000000000 00 0F 03 18 08 01 09 FE");
    QTest::newRow("a bit that is set already") << 10 << 0x08 << true << kTimeFrame;
    QTest::newRow("hours 0x08 at 0: 08 reads 00")
        << 10 << 0x08 << false << fromHex("FF 0000000000 00 0F 03 18 00 00 09 FE");
    QTest::newRow("day 0x01 at 0: 15 reads 14")
        << 7 << 0x01 << false << fromHex("FF 0000000000 00 0E 03 18 08 00 09 FE");
    QTest::newRow("a bit that is clear already") << 6 << 0x10 << false << kTimeFrame;
}

void TestClocksimFaults::stuckBits()
{
    QFETCH(int, position);
    QFETCH(int, mask);
    QFETCH(bool, atOne);
    QFETCH(QByteArray, frame);
    Rig rig;
    rig.sim.faults().stuckByte = position;
    rig.sim.faults().stuckMask = std::uint8_t(mask);
    rig.sim.faults().stuckAtOne = atOne;
    rig.sim.emitTimeFrameNow();
    rig.sim.feed(fromHex("01FA85"));
    // The time frame only: the settings dump after it is the clock's own.
    QCOMPARE(rig.writes,
             (QList<QByteArray>{frame, fromHex("FD 4520200000003200000000000000002B00 FC")}));
}

// --offset and --jump-after: the clock's own time off the host's, and moved once later.
void TestClocksimFaults::timeOffTheHostsAndMovedLater()
{
    Rig rig;
    qint64 host = QDateTime(QDate(2024, 3, 15), QTime(12, 0), Qt::UTC).toMSecsSinceEpoch();
    rig.sim.setHostClock([&host] { return host; });
    rig.sim.clock().shift(-30400); // a PC 30.4 s ahead of a right clock
    rig.sim.faults().jumpAfterSeconds = 2;
    rig.sim.faults().jumpByMs = 86400000; // a day on
    rig.sim.start();
    rig.sim.emitTimeFrameNow();
    host += 2000;
    rig.sim.emitTimeFrameNow();
    // 07:59:29.6 and, two seconds and a day on, 03-16 07:59:31.6: the seconds as they read.
    QCOMPARE(rig.writes, (QList<QByteArray>{fromHex("FF 0000000000 1D 0F 03 18 07 3B 09 FE"),
                                            fromHex("FF 0000000000 1F 10 03 18 07 3B 09 FE")}));
}

// --stall: a frame held back does not leave at its second.
void TestClocksimFaults::stalledFramesLeaveLater()
{
    FaultInjector never;
    never.settings().stallShare = 0.0;
    FaultInjector always;
    always.settings().stallShare = 1.0;
    always.settings().stallMinMs = 40;
    always.settings().stallMaxMs = 60;
    for (int i = 0; i < 200; ++i) {
        QCOMPARE(never.stallMs(), 0);
        const int ms = always.stallMs();
        QVERIFY2(ms >= 40 && ms <= 60, qPrintable(QString::number(ms)));
    }
    FaultInjector some(7);
    some.settings().stallShare = 0.3;
    int stalled = 0;
    for (int i = 0; i < 1000; ++i)
        stalled += some.stallMs() > 0 ? 1 : 0;
    QVERIFY2(stalled > 250 && stalled < 350, qPrintable(QString::number(stalled)));

    Rig rig;
    rig.sim.faults().stallShare = 1.0;
    rig.sim.emitTimeFrameNow();
    QCOMPARE(rig.writes, QList<QByteArray>());
}

void TestClocksimFaults::noiseFromThePanelIsSummedUpInTheLog()
{
    Rig rig;
    QSignalSpy log(&rig.sim, &ClockSimulator::logLine);
    const auto lines = [&log] {
        QStringList all;
        for (const QList<QVariant> &line : log)
            all << line.at(0).toString();
        return all;
    };

    // A mebibyte of noise without a frame end (no FA in it), then a command.
    QByteArray noise(1 << 20, Qt::Uninitialized);
    std::mt19937 random(7);
    for (char &c : noise)
        c = static_cast<char>(random() % 0xFA);
    for (qsizetype at = 0; at < noise.size(); at += 4096)
        rig.sim.feed(noise.mid(at, 4096));
    rig.sim.feed(fromHex("01FA85"));

    // The first piece in full, one line for the rest, then the command and its answer.
    const QStringList logged = lines();
    QCOMPARE(logged.size(), 4);
    QVERIFY2(logged[0].startsWith(QLatin1String("rx  ")) &&
                 logged[0].endsWith(QLatin1String("unparsable: no frame end")),
             qPrintable(logged[0]));
    const QRegularExpressionMatch sum =
        QRegularExpression(QStringLiteral("^rx  and (\\d+) more unparsable bytes in \\d+ pieces$"))
            .match(logged[1]);
    QVERIFY2(sum.hasMatch(), qPrintable(logged[1]));
    // Every byte of the noise is accounted for: the first piece's, then the sum's.
    const qsizetype firstPiece = logged[0].section(QLatin1String("  "), 1, 1).count(' ') + 1;
    QCOMPARE(firstPiece + sum.captured(1).toLongLong(), noise.size());
    QCOMPARE(logged[2], QStringLiteral("rx  01 FA 85  read device"));
    QVERIFY(logged[3].startsWith(QLatin1String("tx  FD ")));

    // Noise that just stops is summed up a moment later.
    log.clear();
    rig.sim.feed(noise.left(4096));
    QCOMPARE(lines().size(), 1);
    QVERIFY(log.wait(5000));
    QVERIFY2(lines().at(1).startsWith(QLatin1String("rx  and ")), qPrintable(lines().at(1)));
}

QTEST_GUILESS_MAIN(TestClocksimFaults)
#include "test_clocksim_faults.moc"
