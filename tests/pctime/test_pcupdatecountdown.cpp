// SPDX-License-Identifier: MIT
#include "pctime/pcupdatecountdown.h"

#include <QTest>

using hv::pctime::pcUpdateCountdown;

// The countdown the window's tick runs to the next PC-clock update.
class TestPcUpdateCountdown : public QObject
{
    Q_OBJECT
private slots:
    void dueEveryRateFrames_data();
    void dueEveryRateFrames();
    void refusesToGoBelowInt16();
};

void TestPcUpdateCountdown::dueEveryRateFrames_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("rate");
    QTest::addColumn<QList<int>>("dueOn"); // 1-based call numbers within 30 calls
    QTest::addColumn<int>("endsAt");       // the counter after the 30th call

    QTest::newRow("start-up count, rate 10") << 2 << 10 << QList<int>{2, 12, 22} << 2;
    QList<int> everyCall;
    for (int call = 2; call <= 30; ++call)
        everyCall.append(call);
    QTest::newRow("start-up count, rate 1") << 2 << 1 << everyCall << 1;
    QTest::newRow("start-up count, rate 15") << 2 << 15 << QList<int>{2, 17} << 2;
    QTest::newRow("counter at 1, rate 3")
        << 1 << 3 << QList<int>{1, 4, 7, 10, 13, 16, 19, 22, 25, 28} << 1;
    QTest::newRow("rate longer than the run") << 2 << 9999 << QList<int>{2} << 9971;
    // A rate below 1 reloads 0, so the counter runs on into negatives and never comes due again.
    QTest::newRow("rate 0") << 2 << 0 << QList<int>{2} << -28;
}

void TestPcUpdateCountdown::dueEveryRateFrames()
{
    QFETCH(int, start);
    QFETCH(int, rate);
    QFETCH(QList<int>, dueOn);
    QFETCH(int, endsAt);

    auto counter = static_cast<std::int16_t>(start);
    QList<int> due;
    for (int call = 1; call <= 30; ++call) {
        const std::optional<bool> result =
            pcUpdateCountdown(counter, static_cast<std::int16_t>(rate));
        QVERIFY(result.has_value());
        if (*result)
            due.append(call);
    }
    QCOMPARE(due, dueOn);
    QCOMPARE(int(counter), endsAt);
}

void TestPcUpdateCountdown::refusesToGoBelowInt16()
{
    std::int16_t counter = -32767;
    QCOMPARE(pcUpdateCountdown(counter, 0), std::optional<bool>(false));
    QCOMPARE(counter, std::int16_t(-32768));

    QCOMPARE(pcUpdateCountdown(counter, 0), std::optional<bool>());
    QCOMPARE(counter, std::int16_t(-32768));
    // Refusing again and again does not wrap the counter round to 32767.
    QCOMPARE(pcUpdateCountdown(counter, 10), std::optional<bool>());
    QCOMPARE(counter, std::int16_t(-32768));
}

QTEST_GUILESS_MAIN(TestPcUpdateCountdown)
#include "test_pcupdatecountdown.moc"
