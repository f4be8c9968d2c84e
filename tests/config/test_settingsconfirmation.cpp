// SPDX-License-Identifier: MIT
#include "config/settingsconfirmation.h"

#include <QtTest>

using hv::config::ReadDifference;
using hv::config::reportDifferences;
using hv::config::RoundOutcome;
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

QStringList texts(const RoundOutcome &outcome)
{
    QStringList out;
    for (const RoundOutcome::Unconfirmed &u : outcome.unconfirmed)
        out << u.text();
    return out;
}

// A report by the three things the rounds below vary: {product code, zone code, relay 1's
// minute}; everything else as report() has it.
DumpFields varied(const QList<int> &v)
{
    DumpFields f = report(v.value(0));
    f.zoneCode = v.value(1);
    f.relayMin[0] = v.value(2);
    return f;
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
    void restartAndAbandon();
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
    // Each report {product code, zone code, relay 1's minute}, one after another.
    QTest::addColumn<QList<QList<int>>>("reports");
    QTest::addColumn<QString>("steps");
    QTest::addColumn<int>("zone"); // agreed on; -1: not
    QTest::addColumn<QStringList>("unconfirmed");
    QTest::addColumn<int>("confirmed"); // of the settings voted on
    QTest::addColumn<int>("settings");

    const QList<int> sound{0, 5, 62};
    QTest::newRow("agree at once")
        << QList<QList<int>>{sound, sound} << "first agrees" << 5 << QStringList() << 20 << 20;
    QTest::newRow("one damaged, then two sound")
        << QList<QList<int>>{{0, 6, 62}, sound, sound} << "first differs agrees" << 5
        << QStringList() << 20 << 20;
    // Agreement need not come from two reports in a row.
    QTest::newRow("sound, damaged, sound")
        << QList<QList<int>>{sound, {0, 6, 62}, sound} << "first differs agrees" << 5
        << QStringList() << 20 << 20;
    // Every report differs from the others in one place or another: each setting is taken
    // where two agree.
    QTest::newRow("zone and relay damaged in different reports")
        << QList<QList<int>>{{0, 6, 62}, {0, 5, 1}, sound} << "first differs agrees" << 5
        << QStringList() << 20 << 20;
    QTest::newRow("three agree on the zone, every relay differs")
        << QList<QList<int>>{{0, 34, 1}, {0, 5, 2}, {0, 5, 3}, {0, 5, 4}, {0, 5, 5}}
        << "first differs differs differs abandoned" << 5
        << QStringList{"Relay 1 minute read as 01, 02, 03, 04 and 05"} << 19 << 20;
    // Two values read twice each: neither is agreed on.
    QTest::newRow("a tie")
        << QList<QList<int>>{{0, 5, 1}, {0, 6, 2}, {0, 6, 3}, {0, 5, 4}, {0, 7, 62}}
        << "first differs differs differs abandoned" << -1
        << QStringList{"Time Zone read as -5, -6 and -7",
                       "Relay 1 minute read as 01, 02, 03, 04 and -"}
        << 18 << 20;
    // The model's own settings are read only from the reports of the model agreed on.
    QTest::newRow("model damaged once") << QList<QList<int>>{sound, {1, 5, 62}, sound}
                                        << "first differs agrees" << 5 << QStringList() << 20 << 20;
    QTest::newRow("model never agreed")
        << QList<QList<int>>{{0, 5, 62}, {1, 5, 62}, {3, 5, 62}, {5, 5, 62}, {2, 5, 62}}
        << "first differs differs differs abandoned" << 5
        << QStringList{"Model read as VR-730, VR-610, VR-760, product code 5 and product code 2"}
        << 18 << 18;
    QTest::newRow("a VR-610, its polarity agreed")
        << QList<QList<int>>{{1, 5, 62}, {1, 5, 62}} << "first agrees" << 5 << QStringList() << 19
        << 19;
    // After a round, the next report opens another.
    QTest::newRow("a report after agreement")
        << QList<QList<int>>{sound, sound, {0, 6, 62}} << "first agrees first" << 5 << QStringList()
        << 20 << 20;
}

void TestSettingsConfirmation::rounds()
{
    QFETCH(QList<QList<int>>, reports);
    QFETCH(QString, steps);
    QFETCH(int, zone);
    QFETCH(QStringList, unconfirmed);
    QFETCH(int, confirmed);
    QFETCH(int, settings);
    SettingsConfirmation round;
    QStringList taken;
    for (const QList<int> &r : reports)
        taken << name(round.take(varied(r)));
    QCOMPARE(taken.join(QLatin1Char(' ')), steps);
    QVERIFY(round.outcome());
    const RoundOutcome &o = *round.outcome();
    QCOMPARE(o.confirms(QStringLiteral("Time Zone")) ? o.agreed.zoneCode : -1, zone);
    QCOMPARE(texts(o), unconfirmed);
    QCOMPARE(o.confirmed, confirmed);
    QCOMPARE(o.settings, settings);
    // Every agreed value is one that two reports read.
    if (o.confirms(QStringLiteral("Relay 1 minute")))
        QCOMPARE(o.agreed.relayMin[0], 62);
    QCOMPARE(round.running(),
             taken.last() == QLatin1String("first") || taken.last() == QLatin1String("differs"));
}

void TestSettingsConfirmation::restartAndAbandon()
{
    SettingsConfirmation round;
    QCOMPARE(name(round.take(zone(6))), QStringLiteral("first"));
    // The settings were sent meanwhile: the next report is not counted with the old one.
    round.restart();
    QVERIFY(!round.running());
    QCOMPARE(name(round.take(zone(5))), QStringLiteral("first"));
    QCOMPARE(name(round.take(zone(5))), QStringLiteral("agrees"));
    QCOMPARE(round.outcome()->agreed.zoneCode, 5);

    // A round the clock stopped answering ends with what it had read.
    QCOMPARE(name(round.take(zone(6))), QStringLiteral("first"));
    QCOMPARE(name(round.take(zone(5))), QStringLiteral("differs"));
    QCOMPARE(texts(round.differences()), QStringList{"Time Zone: -6, then -5"});
    round.abandon();
    QVERIFY(!round.running());
    QCOMPARE(texts(*round.outcome()), QStringList{"Time Zone read as -6 and -5"});
    QCOMPARE(round.outcome()->confirmed, 19);

    // A round cut short keeps what earlier rounds agreed on: a setting read once, as it was
    // known, is taken; one read otherwise is not.
    QCOMPARE(name(round.take(zone(6))), QStringLiteral("first"));
    round.abandon();
    QCOMPARE(round.outcome()->confirmed, 19);
    QCOMPARE(texts(*round.outcome()), QStringList{"Time Zone read once, as -6"});
    QCOMPARE(name(round.take(zone(5))), QStringLiteral("first"));
    round.abandon();
    QCOMPARE(round.outcome()->confirmed, 20);
    // Nothing running: nothing to end.
    round.abandon();
    QCOMPARE(round.outcome()->confirmed, 20);

    // Another clock: nothing is known of it, and one report alone agrees on nothing.
    round.forget();
    QCOMPARE(name(round.take(zone(5))), QStringLiteral("first"));
    round.abandon();
    QCOMPARE(round.outcome()->confirmed, 0);
    // The model, and the settings every model has.
    QCOMPARE(round.outcome()->unconfirmed.size(), 19);
    QCOMPARE(texts(*round.outcome()).value(1), QStringLiteral("Time Zone read once, as -5"));
}

QTEST_GUILESS_MAIN(TestSettingsConfirmation)
#include "test_settingsconfirmation.moc"
