// SPDX-License-Identifier: MIT
#include "intake/nightdimming.h"

#include <QTest>

using hv::intake::dimmed;
using hv::intake::NightDimming;

// The wall view's night: which clock times it covers, and how far it dims a colour.
class TestNightDimming : public QObject
{
    Q_OBJECT
private slots:
    void brightnessAtAClockTime_data();
    void brightnessAtAClockTime();
    void coloursDimTowardsBlack_data();
    void coloursDimTowardsBlack();
};

void TestNightDimming::brightnessAtAClockTime_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("until");
    QTest::addColumn<QString>("time"); // empty: no clock time known yet
    QTest::addColumn<double>("brightness");

    // Across midnight, from 22:00 until 06:00: the hours it names are inclusive at the start.
    QTest::newRow("evening, before") << 30 << 22 << 6 << "21:59:59" << 1.0;
    QTest::newRow("evening, from") << 30 << 22 << 6 << "22:00:00" << 0.3;
    QTest::newRow("midnight") << 30 << 22 << 6 << "00:00:00" << 0.3;
    QTest::newRow("morning, last second") << 30 << 22 << 6 << "05:59:59" << 0.3;
    QTest::newRow("morning, until") << 30 << 22 << 6 << "06:00:00" << 1.0;
    QTest::newRow("noon") << 30 << 22 << 6 << "12:00:00" << 1.0;
    // Within one day, from 01:00 until 05:00.
    QTest::newRow("within a day, before") << 50 << 1 << 5 << "00:59:59" << 1.0;
    QTest::newRow("within a day, in") << 50 << 1 << 5 << "03:00:00" << 0.5;
    QTest::newRow("within a day, after") << 50 << 1 << 5 << "05:00:00" << 1.0;
    // The same hour twice: a room that is always dark, with or without a clock time.
    QTest::newRow("all day, noon") << 15 << 8 << 8 << "12:00:00" << 0.15;
    QTest::newRow("all day, no time yet") << 15 << 0 << 0 << "" << 0.15;
    // No time yet, and a night that depends on it: not dimmed.
    QTest::newRow("night hours, no time yet") << 30 << 22 << 6 << "" << 1.0;
    QTest::newRow("not dimmed at night") << 100 << 22 << 6 << "23:00:00" << 1.0;
}

void TestNightDimming::brightnessAtAClockTime()
{
    QFETCH(int, level);
    QFETCH(int, from);
    QFETCH(int, until);
    QFETCH(QString, time);
    QFETCH(double, brightness);
    const NightDimming night{level, from, until};
    std::optional<QTime> at;
    if (!time.isEmpty())
        at = QTime::fromString(time, QStringLiteral("HH:mm:ss"));
    QCOMPARE(night.brightness(at), brightness);
}

void TestNightDimming::coloursDimTowardsBlack_data()
{
    QTest::addColumn<uint>("rgb");
    QTest::addColumn<double>("brightness");
    QTest::addColumn<uint>("dimmed");
    QTest::newRow("full") << 0xFF9A20u << 1.0 << 0xFF9A20u;
    QTest::newRow("half, each channel rounded") << 0xFF9A21u << 0.5 << 0x804D11u;
    QTest::newRow("tenth") << 0xF2F2F2u << 0.1 << 0x181818u;
    QTest::newRow("off") << 0x30E060u << 0.0 << 0x000000u;
    QTest::newRow("above full is full") << 0x30E060u << 1.5 << 0x30E060u;
    QTest::newRow("below off is off") << 0x30E060u << -0.5 << 0x000000u;
}

void TestNightDimming::coloursDimTowardsBlack()
{
    QFETCH(uint, rgb);
    QFETCH(double, brightness);
    QFETCH(uint, dimmed);
    QCOMPARE(hv::intake::dimmed(rgb, brightness), dimmed);
}

QTEST_GUILESS_MAIN(TestNightDimming)
#include "test_nightdimming.moc"
