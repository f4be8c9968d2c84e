// SPDX-License-Identifier: MIT
#include "eventlog/warningsstay.h"

#include <QTest>

using namespace hv;
using eventlog::Kind;
using eventlog::WarningsStay;
using std::chrono::seconds;

namespace {
const WarningsStay::Clock::time_point Start{seconds(5000)};
}

// What the status line shows when warnings and routine lines follow each other.
class TestWarningsStay : public QObject
{
    Q_OBJECT
private slots:
    void statusLine_data();
    void statusLine();
    void markStaysUntilTheLogIsSeen();
};

void TestWarningsStay::statusLine_data()
{
    // Each step: "<second> W <text>" a warning, "<second> R <text>" a routine line,
    // "<second> release" asks for a held line. Each outcome: "shown", "held", or what release
    // gave ("-" for nothing).
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("outcomes");

    QTest::newRow("routine replaces routine")
        << QStringList{"0 R Com3 open", "1 R Settings read"} << QStringList{"shown", "shown"};
    QTest::newRow("routine held under a fresh warning")
        << QStringList{"0 W Invalid File", "1 R PC clock set", "59 R DST table sent"}
        << QStringList{"shown", "held", "held"};
    QTest::newRow("a minute on, routine shows again")
        << QStringList{"0 W Invalid File", "60 R PC clock set"} << QStringList{"shown", "shown"};
    QTest::newRow("a warning replaces a warning, its minute starts anew")
        << QStringList{"0 W Invalid File", "5 W Line lost", "64 R PC clock set",
                       "65 R PC clock set"}
        << QStringList{"shown", "shown", "held", "shown"};
    QTest::newRow("the last held line comes once the minute is over")
        << QStringList{"0 W Invalid File", "10 R first", "20 R second",
                       "59 release",       "60 release", "61 release"}
        << QStringList{"shown", "held", "held", "-", "second", "-"};
    QTest::newRow("a new warning drops what was held")
        << QStringList{"0 W Invalid File", "10 R routine", "20 W Line lost", "80 release"}
        << QStringList{"shown", "held", "shown", "-"};
    QTest::newRow("nothing held, nothing released")
        << QStringList{"0 W Invalid File", "90 release", "91 R routine", "200 release"}
        << QStringList{"shown", "-", "shown", "-"};
}

void TestWarningsStay::statusLine()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, outcomes);
    QCOMPARE(steps.size(), outcomes.size());

    WarningsStay policy;
    for (qsizetype i = 0; i < steps.size(); ++i) {
        const QStringList parts = steps[i].split(QLatin1Char(' '));
        const auto at = Start + seconds(parts[0].toInt());
        const QString text = parts.mid(2).join(QLatin1Char(' '));
        QString outcome;
        if (parts[1] == QLatin1String("release"))
            outcome = policy.release(at).value_or(QStringLiteral("-"));
        else
            outcome =
                policy.offer(parts[1] == QLatin1String("W") ? Kind::Warning : Kind::Info, text, at)
                    ? QStringLiteral("shown")
                    : QStringLiteral("held");
        QCOMPARE(outcome, outcomes[i]);
    }
}

void TestWarningsStay::markStaysUntilTheLogIsSeen()
{
    WarningsStay policy;
    QVERIFY(policy.offer(Kind::Info, QStringLiteral("Com3 open"), Start));
    QVERIFY(!policy.unseenWarning());
    policy.offer(Kind::Warning, QStringLiteral("Invalid File"), Start + seconds(1));
    QVERIFY(policy.unseenWarning());
    // Neither time nor routine lines take the mark away; looking at the log does.
    policy.offer(Kind::Info, QStringLiteral("PC clock set"), Start + seconds(3600));
    QVERIFY(policy.unseenWarning());
    policy.seen();
    QVERIFY(!policy.unseenWarning());
    policy.offer(Kind::Warning, QStringLiteral("Line lost"), Start + seconds(3601));
    QVERIFY(policy.unseenWarning());

    // A warning for the log alone marks too, and holds nothing back from the status line.
    policy.seen();
    policy.warningLogged();
    QVERIFY(policy.unseenWarning());
    QVERIFY(policy.offer(Kind::Info, QStringLiteral("PC clock set"), Start + seconds(7200)));
}

QTEST_GUILESS_MAIN(TestWarningsStay)
#include "test_warningsstay.moc"
