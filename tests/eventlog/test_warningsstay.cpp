// SPDX-License-Identifier: MIT
#include "eventlog/warningsstay.h"

#include <QTest>

using namespace hv;
using eventlog::Kind;
using eventlog::WarningsStay;
using std::chrono::seconds;

namespace {
const WarningsStay::Clock::time_point Start{seconds(5000)};

// "W", "W:port", "R:pcclock,date": the kind, then what the line is about.
eventlog::Subjects subjectsOf(const QString &tag)
{
    eventlog::Subjects subjects;
    for (const QString &name : tag.section(QLatin1Char(':'), 1).split(QLatin1Char(','))) {
        if (name == QLatin1String("port"))
            subjects |= eventlog::Subject::Port;
        else if (name == QLatin1String("dst"))
            subjects |= eventlog::Subject::DstFile;
        else if (name == QLatin1String("date"))
            subjects |= eventlog::Subject::ClockDate;
        else if (name == QLatin1String("pcclock"))
            subjects |= eventlog::Subject::PcClock;
    }
    return subjects;
}
} // namespace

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
    // "<second> release" asks for a held line; "W:port" a warning about the port, "R:port" a
    // success on it. Each outcome: "shown", "held", or what release gave ("-" for nothing).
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

    // A success on the warning's subject ends it at once, and what was held with it.
    QTest::newRow("the port open again replaces its loss")
        << QStringList{"0 W:port Com1: device hung up", "3 R routine", "5 R:port Com1 open",
                       "6 R routine", "70 release"}
        << QStringList{"shown", "held", "shown", "shown", "-"};
    QTest::newRow("a good DST file replaces its refusal")
        << QStringList{"0 W:dst Invalid File", "2 R:dst DST table sent"}
        << QStringList{"shown", "shown"};
    QTest::newRow("a success on another subject waits")
        << QStringList{"0 W:dst Invalid File", "2 R:port Com1 open", "2 R:pcclock PC clock set"}
        << QStringList{"shown", "held", "held"};
    QTest::newRow("the PC set answers the clock's date too")
        << QStringList{"0 W:date The clock reports 2005", "9 R:pcclock,date PC clock set"}
        << QStringList{"shown", "shown"};
    QTest::newRow("only the warning shown is replaced")
        << QStringList{"0 W:port Line lost", "1 W:dst Invalid File", "2 R:port Com1 open"}
        << QStringList{"shown", "shown", "held"};
    QTest::newRow("a warning without a subject waits its minute")
        << QStringList{"0 W Settings differ", "2 R:port Com1 open"} << QStringList{"shown", "held"};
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
                policy.offer(parts[1].startsWith(QLatin1Char('W')) ? Kind::Warning : Kind::Info,
                             text, at, subjectsOf(parts[1]))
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

    // A success that replaces a warning leaves the mark: the warning is in the log, unseen.
    policy.offer(Kind::Warning, QStringLiteral("Line lost"), Start + seconds(3602),
                 eventlog::Subject::Port);
    policy.seen();
    policy.offer(Kind::Warning, QStringLiteral("Line lost"), Start + seconds(3603),
                 eventlog::Subject::Port);
    QVERIFY(policy.offer(Kind::Info, QStringLiteral("Com1 open"), Start + seconds(3604),
                         eventlog::Subject::Port));
    QVERIFY(policy.unseenWarning());

    // A warning for the log alone marks too, and holds nothing back from the status line.
    policy.seen();
    policy.warningLogged();
    QVERIFY(policy.unseenWarning());
    QVERIFY(policy.offer(Kind::Info, QStringLiteral("PC clock set"), Start + seconds(7200)));
}

QTEST_GUILESS_MAIN(TestWarningsStay)
#include "test_warningsstay.moc"
