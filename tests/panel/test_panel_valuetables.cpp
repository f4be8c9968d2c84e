// SPDX-License-Identifier: MIT
#include "config/valuetables.h"
#include "panelfixture.h"

#include <QComboBox>
#include <QTest>

using namespace hv;
using hv::test::PanelFixture;

// The settings lists show exactly the entries the settings check names the clock's values by, so
// a box never speaks of an entry the list does not have.
class PanelValueTablesTest : public QObject
{
    Q_OBJECT
private slots:
    void listShowsItsTable_data();
    void listShowsItsTable();
    void timeZoneRowsCarryTheirCodes();
};

void PanelValueTablesTest::listShowsItsTable_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QStringList>("rows");

    QStringList zones;
    for (const config::ZoneRow &z : config::zoneRows())
        zones << z.text;
    QTest::newRow("TimeZone") << "TimeZone" << zones;
    QTest::newRow("SecOffset") << "SecOffset" << config::secondOffsetRows();
    QTest::newRow("MilliOffset") << "MilliOffset" << config::milliOffsetRows();
    QTest::newRow("OrlixMode") << "OrlixMode" << config::timeCodeRows();
    QTest::newRow("KR1Mode") << "KR1Mode" << config::hourFormatRows();
    QTest::newRow("DisplayMode") << "DisplayMode" << config::hourFormatRows();
    QTest::newRow("SMPTEMode") << "SMPTEMode" << config::smpteModeRows();
    QTest::newRow("SMPTEDate") << "SMPTEDate" << config::smpteDateRows();
    QTest::newRow("SMPTEWin") << "SMPTEWin" << config::smpteWindowRows();
    QTest::newRow("SyncPol") << "SyncPol" << config::syncPolarityRows();
    for (int i = 0; i < 4; ++i) {
        const QByteArray min = QStringLiteral("RlyMin_%1").arg(i).toLatin1();
        const QByteArray sec = QStringLiteral("RlySec_%1").arg(i).toLatin1();
        QTest::newRow(min.constData()) << QString::fromLatin1(min) << config::relayRows();
        QTest::newRow(sec.constData()) << QString::fromLatin1(sec) << config::relayRows();
    }
}

void PanelValueTablesTest::listShowsItsTable()
{
    QFETCH(QString, list);
    QFETCH(QStringList, rows);
    PanelFixture f;
    auto &w = f.create();
    auto *box = w.findChild<QComboBox *>(list);
    QVERIFY(box);
    QStringList shown;
    for (int i = 0; i < box->count(); ++i)
        shown << box->itemText(i);
    QCOMPARE(shown, rows);
}

void PanelValueTablesTest::timeZoneRowsCarryTheirCodes()
{
    PanelFixture f;
    auto &w = f.create();
    auto *box = w.findChild<QComboBox *>(QStringLiteral("TimeZone"));
    QVERIFY(box);
    const std::vector<config::ZoneRow> &rows = config::zoneRows();
    QCOMPARE(box->count(), int(rows.size()));
    for (int i = 0; i < box->count(); ++i)
        QCOMPARE(box->itemData(i).toInt(), rows[std::size_t(i)].code);
}

QTEST_MAIN(PanelValueTablesTest)
#include "test_panel_valuetables.moc"
