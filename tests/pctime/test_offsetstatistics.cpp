// SPDX-License-Identifier: MIT
#include "pctime/offsetstatistics.h"

#include <QTest>

using namespace hv::pctime;

// Hands made-up statistics to statsText and compares the whole sentence it returns, so wording,
// signs, decimals and plural are all held here. Each row gives the figures, a mismatch text that
// may be empty, and the sentence expected; no history is involved. The declaration lets a row
// carry OffsetStats as test data.
Q_DECLARE_METATYPE(OffsetStats)

// The statistics of the offsets as the PC Clock window writes them.
class TestOffsetStatistics : public QObject
{
    Q_OBJECT
private slots:
    void statsText_data();
    void statsText();
};

void TestOffsetStatistics::statsText_data()
{
    QTest::addColumn<OffsetStats>("stats");
    QTest::addColumn<QString>("mismatch");
    QTest::addColumn<QString>("text");

    // Both an input and a part of the expected sentences, so the text has to come through
    // unchanged.
    const QString zones = QStringLiteral("the clock and the PC keep different zones (the clock is "
                                         "set to UTC-05:00, the PC keeps UTC)");
    QTest::newRow("no frame") << OffsetStats{} << QString() << "Last minute: no confirmed frame";
    QTest::newRow("one point")
        << OffsetStats{1, 0.4, 0.4, 0, 0.4, 0.4} << QString()
        << "Last minute, 1 point: last +0.400 ms, mean +0.400 ms, std dev 0.000 ms, "
           "min +0.400 ms, max +0.400 ms";
    // Three decimals, signed except for the deviation: 0.41249 becomes +0.412 and 12.25 becomes
    // +12.250.
    QTest::newRow("a minute of frames")
        << OffsetStats{60, -0.0123, 0.41249, 0.0211, -1.5, 12.25} << QString()
        << "Last minute, 60 points: last -0.012 ms, mean +0.412 ms, std dev 0.021 ms, "
           "min -1.500 ms, max +12.250 ms";
    // The sign follows the rounded value: -0.0004 is zero at three decimals and reads +0.000, not
    // -0.000.
    QTest::newRow("a tiny negative value reads as zero, unsigned")
        << OffsetStats{2, -0.0004, -0.0002, 0.0003, -0.0004, 0} << QString()
        << "Last minute, 2 points: last +0.000 ms, mean +0.000 ms, std dev 0.000 ms, "
           "min +0.000 ms, max +0.000 ms";
    // Confirmed frames, but none an offset to plot: the window says why.
    QTest::newRow("zones differ") << OffsetStats{} << zones
                                  << QStringLiteral("Last minute: ") + zones;
    // With a point to report, the mismatch follows the figures instead of taking their place.
    QTest::newRow("zones differ since a point")
        << OffsetStats{1, 0.4, 0.4, 0, 0.4, 0.4} << zones
        << QStringLiteral("Last minute, 1 point: last +0.400 ms, mean +0.400 ms, std dev 0.000 "
                          "ms, min +0.400 ms, max +0.400 ms; since then ") +
               zones;
}

void TestOffsetStatistics::statsText()
{
    QFETCH(OffsetStats, stats);
    QFETCH(QString, mismatch);
    QFETCH(QString, text);
    // Qualified because the slot of the same name hides the function inside this class.
    QCOMPARE(hv::pctime::statsText(QStringLiteral("Last minute"), stats, mismatch), text);
}

QTEST_GUILESS_MAIN(TestOffsetStatistics)
#include "test_offsetstatistics.moc"
