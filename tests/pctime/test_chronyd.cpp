// SPDX-License-Identifier: MIT
#include "chronyd.h"
#include "pctime/chronyfeed.h"
#include "pctime/chronysocket.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include <cmath>
#include <thread>

using namespace hv::pctime;
using hv::test::Chronyd;
using std::chrono::seconds;
using std::chrono::steady_clock;
using std::chrono::system_clock;

// The real sender against a real chronyd, unpacked from Debian's package and run without any
// right to the clock. Skipped, saying why, where chrony cannot be downloaded.
class TestChronyd : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void chronySelectsTheFeedAndEstimatesItsOffset();

private:
    hv::test::ChronyPrograms m_programs;
    QString m_refclockOptions;
};

void TestChronyd::initTestCase()
{
    // The drop-in the package ships is what chronyd runs with here, its socket aside.
    QFile dropIn(QStringLiteral(HORAVANE_SOURCE_DIR "/packaging/examples/horavane3.conf"));
    QVERIFY2(dropIn.open(QIODevice::ReadOnly), qPrintable(dropIn.fileName()));
    const QString prefix = QStringLiteral("refclock SOCK %1 ").arg(DefaultChronySocket);
    for (const QByteArray &line : dropIn.readAll().split('\n')) {
        if (!line.startsWith("refclock"))
            continue;
        QVERIFY2(line.startsWith(prefix.toUtf8()), line.constData());
        m_refclockOptions = QString::fromUtf8(line).mid(prefix.size());
    }
    QVERIFY(!m_refclockOptions.isEmpty());

    m_programs = hv::test::fetchChrony();
    if (!m_programs.ok())
        QSKIP(qPrintable(m_programs.unavailable));
}

// A sample a second, as the clock's frames come, carrying a known offset: chrony must select
// the source within a minute and estimate the offset within 2 ms, with the sign the sample means
// (the clock ahead of the PC).
void TestChronyd::chronySelectsTheFeedAndEstimatesItsOffset()
{
    const double offset = 0.0032;
    Chronyd chronyd(m_programs, m_refclockOptions);
    QElapsedTimer sinceStart;
    sinceStart.start();
    QVERIFY2(chronyd.start(), qPrintable(chronyd.error()));

    ChronySocketSender sender;
    ChronyFeed feed(sender, chronyd.refclockSocket());
    std::optional<Chronyd::Source> source;
    QString error;
    for (auto next = steady_clock::now(); sinceStart.elapsed() < 60000;
         std::this_thread::sleep_until(next)) {
        next += seconds(1);
        feed.send(system_clock::now(), offset);
        QVERIFY2(feed.state() == ChronyFeed::State::Feeding, qPrintable(feed.stateText()));
        source = chronyd.source(QStringLiteral("MCLK"), &error);
        if (source && source->selected())
            break;
    }
    const double took = double(sinceStart.elapsed()) / 1000.0;
    QVERIFY2(source, qPrintable(error + QLatin1Char('\n') + chronyd.log()));
    QVERIFY2(source->selected(), qPrintable(QStringLiteral("not selected after %1 s; state %2\n%3")
                                                .arg(took)
                                                .arg(source->state, chronyd.log())));
    qInfo("chrony selected the source %.1f s after chronyd started, from %d samples; estimate "
          "%+.3f ms (sourcestats %+.3f ms, correction %+.3f ms), sent %+.3f ms",
          took, source->samples, source->estimate() * 1e3, source->offset * 1e3,
          source->correction * 1e3, offset * 1e3);
    QVERIFY2(
        std::abs(source->estimate() - offset) < 0.002,
        qPrintable(QStringLiteral("estimate %1 s, sent %2 s").arg(source->estimate()).arg(offset)));
    QVERIFY(chronyd.log().contains(QLatin1String("Selected source MCLK")));

    // chronyd that stopped takes its socket with it: the feed says chrony is not running.
    chronyd.stop();
    QVERIFY(feed.send(system_clock::now(), offset));
    QCOMPARE(feed.state(), ChronyFeed::State::NotRunning);
}

QTEST_GUILESS_MAIN(TestChronyd)
#include "test_chronyd.moc"
