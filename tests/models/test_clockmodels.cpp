// SPDX-License-Identifier: MIT
#include "models/clockmodels.h"

#include <QTest>

using namespace hv::models;

Q_DECLARE_METATYPE(hv::models::Extras)

// Every product code 0 to 7: its caption, its model-specific settings and its receiver.
class TestClockModels : public QObject
{
    Q_OBJECT
private slots:
    void everyProductCode_data();
    void everyProductCode();
    void satellitesNotJudgedBeforeAModelIsKnown();
};

void TestClockModels::everyProductCode_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<Extras>("extras");
    QTest::addColumn<bool>("gnss");

    QTest::newRow("0") << 0 << "VR-730 Horavane" << Extras::Offsets << true;
    QTest::newRow("1") << 1 << "VR-610 Horavane" << Extras::StepsAndPolarity << false;
    QTest::newRow("2 has no name") << 2 << " Horavane" << Extras::None << false;
    QTest::newRow("3") << 3 << "VR-760 Horavane" << Extras::Offsets << false;
    QTest::newRow("4 has no name") << 4 << " Horavane" << Extras::None << false;
    QTest::newRow("5 has no name") << 5 << " Horavane" << Extras::None << false;
    QTest::newRow("6 has no name") << 6 << " Horavane" << Extras::None << false;
    QTest::newRow("7 has no name") << 7 << " Horavane" << Extras::None << false;
}

void TestClockModels::everyProductCode()
{
    QFETCH(int, code);
    QFETCH(QString, caption);
    QFETCH(Extras, extras);
    QFETCH(bool, gnss);
    QCOMPARE(modelCaption(code), caption);
    QCOMPARE(clockModel(code).extras, extras);
    QCOMPARE(clockModel(code).gnss, gnss);
    // The satellite byte means a count only where the model has a receiver.
    QCOMPARE(satellitesJudged(code), gnss);
}

void TestClockModels::satellitesNotJudgedBeforeAModelIsKnown()
{
    QVERIFY(!satellitesJudged(std::nullopt));
}

QTEST_GUILESS_MAIN(TestClockModels)
#include "test_clockmodels.moc"
