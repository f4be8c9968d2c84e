// SPDX-License-Identifier: MIT
#include "capabilities.h"
#include "pctime/chronyfeed.h"
#include "pctime/chronysample.h"
#include "pctime/chronysocket.h"
#include "samplereceiver.h"

#include <QFile>
#include <QTest>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/time.h>

using namespace hv::pctime;
using hv::test::ChronyMirror;
using hv::test::fieldAt;
using hv::test::SampleReceiver;
using std::chrono::microseconds;
using std::chrono::nanoseconds;
using std::chrono::seconds;
using std::chrono::system_clock;
using State = ChronyFeed::State;

Q_DECLARE_METATYPE(ChronyFeed::State)

// The real sender against a datagram socket that stands where chronyd's would.
class TestChronySocket : public QObject
{
    Q_OBJECT
private slots:
    void sampleAsChronyReadsIt_data();
    void sampleAsChronyReadsIt();
    void failuresAsTheUserHearsThem_data();
    void failuresAsTheUserHearsThem();
    void restartedReceiverIsReached();
    void receiverThatStopsReadingNeverBlocks();
};

void TestChronySocket::sampleAsChronyReadsIt_data()
{
    QTest::addColumn<qint64>("tvNanoseconds"); // since the epoch
    QTest::addColumn<double>("offset");
    QTest::addColumn<qint64>("sec");
    QTest::addColumn<qint64>("usec");

    // 2025-03-09T14:07:05Z
    const qint64 at = 1741529225;
    QTest::newRow("PC 3.2 ms behind") << at * 1000000000 + 123456000 << 0.0032 << at << 123456LL;
    QTest::newRow("PC ahead") << at * 1000000000 + 999999000 << -0.0154 << at << 999999LL;
    QTest::newRow("on the second") << at * 1000000000 << 0.0 << at << 0LL;
    // chrony drops a sample stamped in its future: parts of a microsecond are dropped, never
    // rounded up.
    QTest::newRow("sub-microsecond rounds down")
        << at * 1000000000 + 123456999 << 0.0032 << at << 123456LL;
}

void TestChronySocket::sampleAsChronyReadsIt()
{
    QFETCH(qint64, tvNanoseconds);
    QFETCH(double, offset);
    QFETCH(qint64, sec);
    QFETCH(qint64, usec);

    SampleReceiver chronyd;
    QVERIFY2(chronyd.error().isEmpty(), qPrintable(chronyd.error()));
    ChronySocketSender sender;
    const system_clock::time_point tv{
        std::chrono::duration_cast<system_clock::duration>(nanoseconds(tvNanoseconds))};
    const SendOutcome outcome = sender.send(chronyd.path(), tv, offset);
    QVERIFY2(outcome.ok(), qPrintable(outcome.systemMessage));

    const QByteArray got = chronyd.receive();
    QCOMPARE(got.size(), qsizetype(sizeof(ChronyMirror)));
#if defined(__x86_64__)
    QCOMPARE(got.size(), 40);
#endif
    QCOMPARE(got, chronySockSample(tv, offset)); // one datagram, the builder's bytes unchanged
    const auto tvSec = fieldAt<decltype(timeval::tv_sec)>(got, offsetof(ChronyMirror, tv) +
                                                                   offsetof(timeval, tv_sec));
    const auto tvUsec = fieldAt<decltype(timeval::tv_usec)>(got, offsetof(ChronyMirror, tv) +
                                                                     offsetof(timeval, tv_usec));
    QCOMPARE(qint64(tvSec), sec);
    QCOMPARE(qint64(tvUsec), usec);
    QCOMPARE(fieldAt<double>(got, offsetof(ChronyMirror, offset)), offset);
    QCOMPARE(fieldAt<int>(got, offsetof(ChronyMirror, pulse)), 0);
    QCOMPARE(fieldAt<int>(got, offsetof(ChronyMirror, leap)), 0);
    QCOMPARE(fieldAt<int>(got, offsetof(ChronyMirror, _pad)), 0);
    QCOMPARE(fieldAt<int>(got, offsetof(ChronyMirror, magic)), 0x534F434B);
    // Nothing else was sent.
    QVERIFY(chronyd.receive(0).isEmpty());
}

void TestChronySocket::failuresAsTheUserHearsThem_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<int>("error");
    QTest::addColumn<State>("state");

    QTest::newRow("chronyd not running: no socket file")
        << "missing" << ENOENT << State::NotRunning;
    QTest::newRow("chronyd killed: its socket file left")
        << "stale" << ECONNREFUSED << State::Stale;
    // Root may write anywhere: the test lowers CAP_DAC_OVERRIDE for the send, so the file's
    // mode decides as it does for a user.
    QTest::newRow("socket the user may not write") << "read-only" << EACCES << State::NotPermitted;
    QTest::newRow("path too long for a socket") << "too long" << ENAMETOOLONG << State::Failed;
}

void TestChronySocket::failuresAsTheUserHearsThem()
{
    QFETCH(QString, situation);
    QFETCH(int, error);
    QFETCH(State, state);

    SampleReceiver chronyd;
    QVERIFY2(chronyd.error().isEmpty(), qPrintable(chronyd.error()));
    QString path = chronyd.path();
    if (situation == QLatin1String("missing")) {
        chronyd.closeKeepingFile();
        QVERIFY(QFile::remove(path));
    } else if (situation == QLatin1String("stale")) {
        chronyd.closeKeepingFile();
    } else if (situation == QLatin1String("read-only")) {
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0555) == 0);
    } else {
        path = QStringLiteral("/run/") + QString(120, QLatin1Char('x'));
    }

    ChronySocketSender sender;
    ChronyFeed feed(sender, path);
    const hv::test::WithoutCapabilities plain({CAP_DAC_OVERRIDE});
    QCOMPARE(sender.send(path, system_clock::now(), 0.0032).error, error);
    QVERIFY(feed.send(system_clock::now(), 0.0032));
    QCOMPARE(feed.state(), state);
    if (state == State::Failed)
        QCOMPARE(feed.stateText(), QString::fromLocal8Bit(std::strerror(error)));
    // The same failure again is no news.
    QVERIFY(!feed.send(system_clock::now(), 0.0032));
    QVERIFY(chronyd.receive(0).isEmpty());
}

// No connect: a chronyd restarted binds a new socket at the same path, and the next sample
// reaches it through the same sender.
void TestChronySocket::restartedReceiverIsReached()
{
    SampleReceiver chronyd;
    QVERIFY2(chronyd.error().isEmpty(), qPrintable(chronyd.error()));
    ChronySocketSender sender;
    QVERIFY(sender.send(chronyd.path(), system_clock::now(), 0.001).ok());
    QCOMPARE(chronyd.receive().size(), qsizetype(sizeof(ChronyMirror)));

    chronyd.closeKeepingFile();
    QCOMPARE(sender.send(chronyd.path(), system_clock::now(), 0.001).error, ECONNREFUSED);
    QVERIFY2(chronyd.rebind(), qPrintable(chronyd.error()));
    QVERIFY(sender.send(chronyd.path(), system_clock::now(), 0.002).ok());
    const QByteArray got = chronyd.receive();
    QCOMPARE(got.size(), qsizetype(sizeof(ChronyMirror)));
    QCOMPARE(fieldAt<double>(got, offsetof(ChronyMirror, offset)), 0.002);
}

// A chronyd that hangs stops reading: once its queue is full, a send must fail at once rather
// than hold up the window (or the headless feed) until chronyd reads again.
void TestChronySocket::receiverThatStopsReadingNeverBlocks()
{
    SampleReceiver chronyd;
    QVERIFY2(chronyd.error().isEmpty(), qPrintable(chronyd.error()));
    ChronySocketSender sender;
    SendOutcome outcome;
    int sent = 0;
    for (; sent < 100000 && outcome.ok(); ++sent)
        outcome = sender.send(chronyd.path(), system_clock::now(), 0.001);
    QCOMPARE(outcome.error, EAGAIN);
    QVERIFY(sent > 1);
}

QTEST_GUILESS_MAIN(TestChronySocket)
#include "test_chronysocket.moc"
