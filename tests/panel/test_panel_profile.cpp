// SPDX-License-Identifier: MIT
#include "panelfixture.h"

#include <QComboBox>
#include <QFile>
#include <QSettings>
#include <QTest>

using namespace hv;
using hv::test::PanelFixture;

namespace {

// A settings report of product `product` (0: VR-730, 1: VR-610).
QByteArray report(int product)
{
    QByteArray payload = test::bytes(
        {0x45, 0x28, 0x3A, 5, 30, 0xE7, 0xB2, 30, 0xFE, 0, 1, 59, 59, 0x3C, 0x7F, 0x28, 0});
    payload[1] = char(product);
    return payload;
}

// XDG_CONFIG_HOME pointed at a folder of the test's own while it lives.
class ConfigAt
{
public:
    explicit ConfigAt(const QString &folder)
        : m_old(qgetenv("XDG_CONFIG_HOME"))
    {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder));
    }
    ~ConfigAt() { qputenv("XDG_CONFIG_HOME", m_old); }
    ConfigAt(const ConfigAt &) = delete;
    ConfigAt &operator=(const ConfigAt &) = delete;

private:
    QByteArray m_old;
};

} // namespace

// A panel for one clock among several: its title names the profile, the port and the clock, and
// a port given on the command line is opened and kept in that profile.
class PanelProfileTest : public QObject
{
    Q_OBJECT
private slots:
    void titleNamesProfilePortAndClock_data();
    void titleNamesProfilePortAndClock();
    void portGivenIsOpenedAndStoredInItsProfile_data();
    void portGivenIsOpenedAndStoredInItsProfile();
    void portGivenThatCannotOpenIsNotStored();
};

void PanelProfileTest::titleNamesProfilePortAndClock_data()
{
    QTest::addColumn<QString>("profile");
    QTest::addColumn<QString>("stored"); // the profile's stored port
    QTest::addColumn<int>("product");    // the clock's report; -1: none yet
    QTest::addColumn<QString>("title");

    QTest::newRow("default profile, before the report") << ""
                                                        << "1" << -1 << "Com1 — Horavane 3";
    QTest::newRow("profile, before the report") << "A"
                                                << "3" << -1 << "A — Com3 — Horavane 3";
    QTest::newRow("profile, the clock reported") << "A"
                                                 << "3" << 0 << "A — Com3 — VR-730 Horavane";
    QTest::newRow("default profile, another model") << ""
                                                    << "12" << 1 << "Com12 — VR-610 Horavane";
    QTest::newRow("a port that did not open is still the one picked")
        << "B"
        << "5" << -1 << "B — Com5 — Horavane 3";
    QTest::newRow("no port: a stored port out of range") << "B"
                                                         << "99" << -1 << "B — Horavane 3";
}

void PanelProfileTest::titleNamesProfilePortAndClock()
{
    QFETCH(QString, profile);
    QFETCH(QString, stored);
    QFETCH(int, product);
    QFETCH(QString, title);

    PanelFixture f;
    f.store("Orlixcomm", stored);
    f.link.unopenable = {5};
    auto &w = f.create();
    w.setProfile(*Profile::named(profile));
    w.startUp();
    w.stopTicking();
    if (product >= 0)
        test::confirmedReport(f, report(product));
    QCOMPARE(w.windowTitle(), title);
    // The clock's own caption stays whole at the end.
    QVERIFY(title.endsWith(QStringLiteral(" ") + w.caption()) || title == w.caption());

    // Another port picked: the title follows it.
    w.CommSel->setCurrentIndex(6);
    emit w.CommSel->activated(6);
    QCOMPARE(w.windowTitle().section(QStringLiteral(" — "), profile.isEmpty() ? 0 : 1,
                                     profile.isEmpty() ? 0 : 1),
             QStringLiteral("Com7"));
}

void PanelProfileTest::portGivenIsOpenedAndStoredInItsProfile_data()
{
    QTest::addColumn<QString>("profile");
    QTest::addColumn<QString>("file");  // the profile's preferences
    QTest::addColumn<QString>("other"); // another profile's, which stays as it was
    QTest::newRow("default profile") << ""
                                     << "HV7PANEL.conf"
                                     << "HV7PANEL-A.conf";
    QTest::newRow("profile A") << "A"
                               << "HV7PANEL-A.conf"
                               << "HV7PANEL.conf";
}

void PanelProfileTest::portGivenIsOpenedAndStoredInItsProfile()
{
    QFETCH(QString, profile);
    QFETCH(QString, file);
    QFETCH(QString, other);

    PanelFixture f;
    const ConfigAt config(f.dir.path());
    const auto at = [&f](const QString &name) { return f.dir.filePath("HV7PANEL/" + name); };
    // Both profiles have used Com1 so far.
    for (const QString &name : {file, other})
        QSettings(at(name), QSettings::IniFormat).setValue("Startup/Orlixcomm", "1");

    const auto named = *Profile::named(profile);
    f.prefs = prefs::Preferences::forUser(named);
    QCOMPARE(f.prefs->location(), at(file));
    auto &w = f.create();
    w.setProfile(named);
    w.startUp(4);
    w.stopTicking();

    QCOMPARE(f.link.opened, QList<int>{4});
    QCOMPARE(w.CommSel->currentIndex(), 3);
    // One request at start-up, as without the option.
    QCOMPARE(f.link.writes, QList<QByteArray>{test::bytes({0x01, 0xFA, 0x85})});
    QCOMPARE(f.warnings.texts, QStringList());
    QCOMPARE(QSettings(at(file), QSettings::IniFormat).value("Startup/Orlixcomm").toString(),
             QStringLiteral("4"));
    QCOMPARE(QSettings(at(other), QSettings::IniFormat).value("Startup/Orlixcomm").toString(),
             QStringLiteral("1"));
}

void PanelProfileTest::portGivenThatCannotOpenIsNotStored()
{
    PanelFixture f;
    f.store("Orlixcomm", "2");
    f.link.unopenable = {9};
    auto &w = f.create();
    w.startUp(9);
    w.stopTicking();
    QCOMPARE(f.warnings.texts.size(), 1);
    QVERIFY2(f.warnings.texts[0].startsWith(QStringLiteral("Com9 (")),
             qPrintable(f.warnings.texts[0]));
    QCOMPARE(w.CommSel->currentIndex(), 8);
    QVERIFY(f.link.opened.isEmpty());
    QVERIFY(f.link.writes.isEmpty());
    QCOMPARE(f.stored("Orlixcomm"), QStringLiteral("2"));
}

QTEST_MAIN(PanelProfileTest)
#include "test_panel_profile.moc"
