// SPDX-License-Identifier: MIT
#include "config/settingsconfirmation.h"

#include <QtTest>

using hv::config::ReadDifference;
using hv::config::reportDifferences;
using hv::config::SettingsConfirmation;
using hv::reports::DumpFields;
using Step = SettingsConfirmation::Step;

using Change = void (*)(DumpFields &);
Q_DECLARE_METATYPE(Change)

namespace {

// A VR-730's report: zone -5, every list on an entry of its own words.
DumpFields report(int prodId = 0)
{
    DumpFields f;
    f.zoneCode = 0x05;
    f.autoDst = true;
    f.prodId = prodId;
    f.smpteDate = 2;
    f.kr1Mode = 1;
    f.smpteMode = 4;
    f.smpteWindow = 7;
    f.resyncTime = QStringLiteral("073005");
    f.milliCode = 50;
    f.relaySec = {30, 1, 58, 60};
    f.relayMin = {62, 0, 59, 63};
    f.timeCode = 1;
    f.displayFormat = 1;
    f.secondCode = 10;
    return f;
}

DumpFields zone(int code)
{
    DumpFields f = report();
    f.zoneCode = code;
    return f;
}

QString name(Step step)
{
    switch (step) {
    case Step::First:
        return QStringLiteral("first");
    case Step::Differs:
        return QStringLiteral("differs");
    case Step::Agrees:
        return QStringLiteral("agrees");
    case Step::Abandoned:
        return QStringLiteral("abandoned");
    }
    return QString();
}

QStringList texts(const QList<ReadDifference> &differences)
{
    QStringList out;
    for (const ReadDifference &d : differences)
        out << d.caption + QStringLiteral(": ") + d.first + QStringLiteral(", then ") + d.second;
    return out;
}

} // namespace

// Two settings reports in a row compared, and the rounds of reports that confirm the clock's
// settings.
class TestSettingsConfirmation : public QObject
{
    Q_OBJECT
private slots:
    void differences_data();
    void differences();
    void rounds_data();
    void rounds();
    void restartForgetsTheRound();
};

void TestSettingsConfirmation::differences_data()
{
    QTest::addColumn<int>("prodId");
    QTest::addColumn<Change>("change");
    QTest::addColumn<QStringList>("named");

    QTest::newRow("the same") << 0 << Change([](DumpFields &) {}) << QStringList();
    QTest::newRow("time zone, by its number")
        << 0 << Change([](DumpFields &f) { f.zoneCode = 0x06; })
        << QStringList{"Time Zone: -5, then -6"};
    QTest::newRow("zone code without an entry")
        << 0 << Change([](DumpFields &f) { f.zoneCode = 13; })
        << QStringList{"Time Zone: -5, then code 13 (not in the list)"};
    QTest::newRow("relay entries that read alike")
        << 0 << Change([](DumpFields &f) { f.relayMin[0] = 61; })
        << QStringList{"Relay 1 minute: - (62), then - (61)"};
    QTest::newRow("several, in the order sent")
        << 0 << Change([](DumpFields &f) {
               f.relaySec[3] = 5;
               f.secondCode = 13;
               f.autoDst = false;
               f.resyncTime = QStringLiteral("073105");
           })
        << QStringList{"Auto DST: on, then off", "Resync SMPTE At: 073005, then 073105",
                       "Second Offset: 0, then +3", "Relay 4 second: -, then 05"};
    QTest::newRow("millisecond offset") << 3 << Change([](DumpFields &f) { f.milliCode = 49; })
                                        << QStringList{"Millisecond Offset: 0, then +10"};
    // Bits a model does not use are no difference of its settings.
    QTest::newRow("VR-610 has no millisecond offset")
        << 1 << Change([](DumpFields &f) { f.milliCode = 49; }) << QStringList();
    QTest::newRow("VR-610's sync polarity")
        << 1 << Change([](DumpFields &f) { f.syncPolarity = 1; })
        << QStringList{"Sync Polarity: HIGH, then LOW"};
    QTest::newRow("unknown model has neither") << 2 << Change([](DumpFields &f) {
        f.syncPolarity = 1;
        f.secondCode = 11;
    }) << QStringList();
    // Another model reads the shared bits otherwise: only the model is named for them.
    QTest::newRow("another model") << 0 << Change([](DumpFields &f) {
        f.prodId = 5;
        f.secondCode = 11;
    }) << QStringList{"Model: VR-730, then product code 5"};
}

void TestSettingsConfirmation::differences()
{
    QFETCH(int, prodId);
    QFETCH(Change, change);
    QFETCH(QStringList, named);
    const DumpFields first = report(prodId);
    DumpFields second = first;
    change(second);
    QCOMPARE(texts(reportDifferences(first, second)), named);
}

void TestSettingsConfirmation::rounds_data()
{
    QTest::addColumn<QList<int>>("zones"); // of the reports, one after another
    QTest::addColumn<QString>("steps");
    QTest::addColumn<int>("confirmedZone"); // -1: none
    QTest::addColumn<QStringList>("disagreements");

    QTest::newRow("agree at once") << QList<int>{5, 5} << "first agrees" << 5 << QStringList();
    QTest::newRow("one damaged, then two sound")
        << QList<int>{6, 5, 5} << "first differs agrees" << 5 << QStringList();
    // A damaged report between two sound ones: those two are not in a row.
    QTest::newRow("sound, damaged, sound, sound")
        << QList<int>{5, 6, 5, 5} << "first differs differs agrees" << 5 << QStringList();
    QTest::newRow("never agreeing")
        << QList<int>{6, 5, 6, 5, 6} << "first differs differs differs abandoned" << -1
        << QStringList{"Time Zone read as -6 and -5"};
    QTest::newRow("three readings")
        << QList<int>{6, 5, 0x13, 5, 6} << "first differs differs differs abandoned" << -1
        << QStringList{"Time Zone read as -6, -5 and +3"};
    // After a round, the next report opens another.
    QTest::newRow("a report after agreement")
        << QList<int>{5, 5, 6} << "first agrees first" << 5 << QStringList();
}

void TestSettingsConfirmation::rounds()
{
    QFETCH(QList<int>, zones);
    QFETCH(QString, steps);
    QFETCH(int, confirmedZone);
    QFETCH(QStringList, disagreements);
    SettingsConfirmation round;
    QStringList taken;
    for (const int code : zones)
        taken << name(round.take(zone(code)));
    QCOMPARE(taken.join(QLatin1Char(' ')), steps);
    QCOMPARE(round.confirmed() ? round.confirmed()->zoneCode : -1, confirmedZone);
    QCOMPARE(round.disagreements(), disagreements);
    QCOMPARE(round.running(),
             taken.last() == QLatin1String("first") || taken.last() == QLatin1String("differs"));
}

void TestSettingsConfirmation::restartForgetsTheRound()
{
    SettingsConfirmation round;
    QCOMPARE(name(round.take(zone(6))), QStringLiteral("first"));
    // The settings were sent meanwhile: the next report is not compared with the old one.
    round.restart();
    QVERIFY(!round.running());
    QCOMPARE(name(round.take(zone(5))), QStringLiteral("first"));
    QCOMPARE(name(round.take(zone(5))), QStringLiteral("agrees"));

    // A round the clock stopped answering ends with what it had read.
    QCOMPARE(name(round.take(zone(6))), QStringLiteral("first"));
    QCOMPARE(name(round.take(zone(5))), QStringLiteral("differs"));
    round.abandon();
    QVERIFY(!round.running());
    QCOMPARE(round.disagreements(), QStringList{"Time Zone read as -6 and -5"});
    QCOMPARE(round.confirmed()->zoneCode, 5); // the last round that agreed
}

QTEST_GUILESS_MAIN(TestSettingsConfirmation)
#include "test_settingsconfirmation.moc"
