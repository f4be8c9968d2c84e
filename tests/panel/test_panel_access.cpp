// SPDX-License-Identifier: MIT
#include "panel/filepickers.h"
#include "panelfixture.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace hv;
using hv::test::PanelFixture;
using hv::test::timeFrame;

namespace {

// What a screen reader is told a widget is called.
QString accessibleName(QWidget *w)
{
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(w);
    return face ? face->text(QAccessible::Name) : QString();
}

} // namespace

// The panel as a screen reader and a keyboard see it.
class PanelAccessTest : public QObject
{
    Q_OBJECT
private slots:
    void everyFocusableControlHasAName();
    void fieldsAreNamedByTheirCaptions_data();
    void fieldsAreNamedByTheirCaptions();
    void listsAreLabelledByTheirCaptions_data();
    void listsAreLabelledByTheirCaptions();
    void displaysExposeTheirText();
    void placeholdersAreNotText_data();
    void placeholdersAreNotText();
    void tabNeverReachesWhatIsNotShown_data();
    void tabNeverReachesWhatIsNotShown();
};

// On Linux a list box's name is its current row and its caption reaches a screen reader as the
// label relation; elsewhere the name is the caption. Both are checked for lists.
void PanelAccessTest::everyFocusableControlHasAName()
{
    PanelFixture f;
    panel::Hv7Panel &w = f.start();
    QStringList unnamed;
    int focusable = 0;
    for (QWidget *control : w.findChildren<QWidget *>()) {
        if (control->window() != &w || !(control->focusPolicy() & Qt::TabFocus))
            continue;
        ++focusable;
        const bool list = qobject_cast<QComboBox *>(control);
        if (accessibleName(control).trimmed().isEmpty() ||
            (list && control->accessibleName().isEmpty()))
            unnamed << control->objectName();
    }
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QLatin1String(", "))));
    QVERIFY(focusable > 40); // every control of the tab chain was looked at
}

void PanelAccessTest::fieldsAreNamedByTheirCaptions_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("name");
    // Text boxes by the label beside them.
    QTest::newRow("update period") << "UpdateVal"
                                   << "Update Period:";
    QTest::newRow("time") << "Settime"
                          << "Time:";
    QTest::newRow("date") << "Setdate"
                          << "Date:";
    // The resync time stands beside a check box, not a label.
    QTest::newRow("resync time") << "SRT"
                                 << "Resync SMPTE At";
    QTest::newRow("folder") << "Dir1"
                            << "DST Date File folder";
    QTest::newRow("file") << "File1"
                          << "DST Date File";
    QTest::newRow("check box") << "ResyncEN"
                               << "Resync SMPTE At:";
}

void PanelAccessTest::fieldsAreNamedByTheirCaptions()
{
    QFETCH(QString, control);
    QFETCH(QString, name);
    PanelFixture f;
    panel::Hv7Panel &w = f.start();
    auto *widget = w.findChild<QWidget *>(control);
    QVERIFY(widget);
    QCOMPARE(accessibleName(widget), name);
}

void PanelAccessTest::listsAreLabelledByTheirCaptions_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("caption");
    QTest::newRow("port") << "CommSel"
                          << "Label2";
    QTest::newRow("time zone") << "TimeZone"
                               << "Label7";
    QTest::newRow("SMPTE window") << "SMPTEWin"
                                  << "Label16";
    QTest::newRow("sync polarity") << "SyncPol"
                                   << "Label20";
    QTest::newRow("drive") << "Drive1"
                           << "Label12";
}

void PanelAccessTest::listsAreLabelledByTheirCaptions()
{
    QFETCH(QString, list);
    QFETCH(QString, caption);
    PanelFixture f;
    panel::Hv7Panel &w = f.start();
    auto *widget = w.findChild<QComboBox *>(list);
    auto *label = w.findChild<QLabel *>(caption);
    QVERIFY(widget && label);
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(widget);
    const auto labels = face->relations(QAccessible::Label);
    QVERIFY(std::any_of(labels.begin(), labels.end(),
                        [label](const auto &r) { return r.first->object() == label; }));
}

// A display's name is the text it shows (QLabel announces each change); its caption labels it.
void PanelAccessTest::displaysExposeTheirText()
{
    PanelFixture f;
    panel::Hv7Panel &w = f.start();
    f.link.inject(timeFrame(5, 15, 12, 26, 9, 4, 8));
    w.tick();

    for (const auto &[display, caption] :
         {std::pair{w.Timedis, w.Label13}, {w.SatNum, w.Label22}}) {
        QVERIFY(!display->text().isEmpty());
        QCOMPARE(accessibleName(display), display->text());
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(display);
        const auto labels = face->relations(QAccessible::Label);
        QVERIFY(std::any_of(labels.begin(), labels.end(), [caption = caption](const auto &r) {
            return r.first->object() == caption;
        }));
    }
}

void PanelAccessTest::placeholdersAreNotText_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("placeholder");
    QTest::newRow("time") << "Settime"
                          << "SendTime"
                          << "HHMMSS";
    QTest::newRow("date") << "Setdate"
                          << "SendDate"
                          << "MMDDYY";
}

// An empty box shows what to type, but its text stays empty: its button still sends nothing,
// and typing starts from nothing.
void PanelAccessTest::placeholdersAreNotText()
{
    QFETCH(QString, box);
    QFETCH(QString, button);
    QFETCH(QString, placeholder);
    PanelFixture f;
    panel::Hv7Panel &w = f.start();
    auto *edit = w.findChild<QLineEdit *>(box);
    auto *send = w.findChild<QPushButton *>(button);
    QVERIFY(edit && send);

    QCOMPARE(edit->placeholderText(), placeholder);
    QCOMPARE(edit->text(), QString());
    const qsizetype writes = f.link.writes.size();
    send->click();
    QCOMPARE(f.link.writes.size(), writes);

    QTest::keyClicks(edit, QStringLiteral("1"));
    QCOMPARE(edit->text(), QStringLiteral("1"));
    QCOMPARE(edit->maxLength(), 6);
}

void PanelAccessTest::tabNeverReachesWhatIsNotShown_data()
{
    QTest::addColumn<int>("product");
    QTest::addColumn<bool>("tools");
    for (const int product : {0, 1, 3}) {
        for (const bool tools : {false, true})
            QTest::addRow("model %d, TOOLS %s", product, tools ? "open" : "closed")
                << product << tools;
    }
}

// With TOOLS closed the tools column lies beyond the window's edge: Tab and Shift+Tab must never
// land there (a key would then press a button nobody sees), and a screen reader must not be told
// it is showing.
void PanelAccessTest::tabNeverReachesWhatIsNotShown()
{
    QFETCH(int, product);
    QFETCH(bool, tools);
    PanelFixture f;
    panel::Hv7Panel &w = f.start();
    QByteArray dump(17, '\0');
    dump[1] = static_cast<char>(product);
    f.link.inject(test::dumpFrame(dump));
    w.tick();
    if (tools)
        w.ToolButton->click();
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    w.CommSel->setFocus();

    const QRect inside(QPoint(0, 0), w.size());
    for (const Qt::KeyboardModifiers direction : {Qt::NoModifier, Qt::ShiftModifier}) {
        QStringList visited;
        for (int step = 0; step < 80; ++step) {
            QWidget *focus = QApplication::focusWidget();
            QVERIFY(focus);
            const QRect at(focus->mapTo(&w, QPoint(0, 0)), focus->size());
            QVERIFY2(focus->isVisible() && inside.contains(at),
                     qPrintable(focus->objectName() + QStringLiteral(" has the focus unseen")));
            visited << focus->objectName();
            QTest::keyClick(focus, Qt::Key_Tab, direction);
            if (QApplication::focusWidget() == w.CommSel)
                break;
        }
        QVERIFY2(visited.size() > 20, qPrintable(visited.join(QLatin1Char(' '))));
        QCOMPARE(visited.contains(QStringLiteral("GnssSatSend")), tools && product == 0);
        QCOMPARE(visited.contains(QStringLiteral("SendDST")), tools);
    }

    // What a screen reader is told of the GNSS frame's buttons and the DST picker's.
    for (QWidget *control : std::initializer_list<QWidget *>{w.IniGPS, w.SendDST}) {
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(control);
        QVERIFY(face);
        const bool shown = tools && (control != w.IniGPS || product == 0);
        QCOMPARE(!face->state().invisible, shown);
    }
}

QTEST_MAIN(PanelAccessTest)
#include "test_panel_access.moc"
