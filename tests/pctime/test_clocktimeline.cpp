// SPDX-License-Identifier: MIT
#include "pctime/clocktimeline.h"

#include <QTest>

#include <cmath>

using namespace hv::pctime;
using std::chrono::milliseconds;
using std::chrono::steady_clock;
using std::chrono::system_clock;

namespace {

const steady_clock::time_point T0 = steady_clock::time_point{} + std::chrono::hours(1);
const system_clock::time_point Noon = system_clock::time_point{} + std::chrono::hours(24 * 20000);

QString verdictName(ClockTimeline::Verdict v)
{
    switch (v) {
    case ClockTimeline::Verdict::Free:
        return QStringLiteral("free");
    case ClockTimeline::Verdict::OnLine:
        return QStringLiteral("on line");
    case ClockTimeline::Verdict::Jumped:
        return QStringLiteral("jumped");
    case ClockTimeline::Verdict::Followed:
        return QStringLiteral("followed");
    }
    return QString();
}

} // namespace

// The clock's time held against the PC's monotonic clock: what is a jump, and when it is
// followed.
class TestClockTimeline : public QObject
{
    Q_OBJECT
private slots:
    void frames_data();
    void frames();
};

void TestClockTimeline::frames_data()
{
    // Frames at true seconds, "second:ms" or "first-last:ms": how far the clock's time is off
    // the true time then. The monotonic clock runs `ppm` fast.
    QTest::addColumn<QString>("script");
    QTest::addColumn<bool>("held"); // the PC follows from the first frame
    QTest::addColumn<int>("ppm");
    QTest::addColumn<QString>("verdict"); // of the last frame
    QTest::addColumn<int>("heldFor");     // seconds the jump has held; -1: no jump

    QTest::newRow("before the PC follows, anything goes")
        << "0:0 1:32000" << false << 0 << "free" << -1;
    QTest::newRow("on the line") << "0:0 1-5:0" << true << 0 << "on line" << -1;
    QTest::newRow("499 ms off is the line") << "0:0 1:499" << true << 0 << "on line" << -1;
    QTest::newRow("501 ms off is a jump") << "0:0 1:-501" << true << 0 << "jumped" << 0;
    QTest::newRow("a stuck bit jumps") << "0:0 1-10:32000" << true << 0 << "jumped" << 9;
    QTest::newRow("the old line back ends the wait")
        << "0:0 1-10:32000 11:0" << true << 0 << "on line" << -1;
    QTest::newRow("and the count starts again")
        << "0:0 1-10:32000 11:0 12-15:32000" << true << 0 << "jumped" << 3;
    QTest::newRow("a new line that held 2400 s is followed")
        << "0:0 1-2401:5000" << true << 0 << "followed" << -1;
    QTest::newRow("a second short of it") << "0:0 1-2400:5000" << true << 0 << "jumped" << 2399;
    QTest::newRow("a new line missing 11 frames starts again")
        << "0:0 1-5:5000 17-20:5000" << true << 0 << "jumped" << 3;
    QTest::newRow("a new line missing 9 frames goes on")
        << "0:0 1-5:5000 15-20:5000" << true << 0 << "jumped" << 19;
    // A cable out for an hour, the PC's clock 200 ppm fast: 0.72 s apart, still the line.
    QTest::newRow("an hour's silence, PC 200 ppm fast")
        << "0:0 3600:0" << true << 200 << "on line" << -1;
    QTest::newRow("an hour's silence hides no stuck bit")
        << "0:0 3600:32000" << true << 200 << "jumped" << 0;
}

void TestClockTimeline::frames()
{
    QFETCH(QString, script);
    QFETCH(bool, held);
    QFETCH(int, ppm);
    QFETCH(QString, verdict);
    QFETCH(int, heldFor);

    ClockTimeline line;
    ClockTimeline::Verdict last = ClockTimeline::Verdict::Free;
    bool first = true;
    for (const QString &step : script.split(QLatin1Char(' '))) {
        const QString span = step.section(QLatin1Char(':'), 0, 0);
        const int offMs = step.section(QLatin1Char(':'), 1).toInt();
        const int from = span.section(QLatin1Char('-'), 0, 0).toInt();
        const int to =
            span.contains(QLatin1Char('-')) ? span.section(QLatin1Char('-'), 1).toInt() : from;
        for (int s = from; s <= to; ++s) {
            const auto arrived =
                T0 + std::chrono::microseconds(std::llround(s * 1e6 * (1 + ppm * 1e-6)));
            const auto clockAt = Noon + std::chrono::seconds(s) + milliseconds(offMs);
            last = line.take(clockAt, arrived, Noon + std::chrono::seconds(s));
            if (first && held)
                line.hold();
            first = false;
        }
    }
    QCOMPARE(verdictName(last), verdict);
    const auto jump = line.jump();
    QCOMPARE(jump ? int(std::chrono::duration_cast<std::chrono::seconds>(jump->held).count()) : -1,
             heldFor);
}

QTEST_GUILESS_MAIN(TestClockTimeline)
#include "test_clocktimeline.moc"
