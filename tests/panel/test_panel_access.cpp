// SPDX-License-Identifier: MIT
#include "common/buildinfo.h"
#include "panel/filepickers.h"
#include "panel/pcclockwindow.h"
#include "panelfixture.h"

#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMessageBox>
#include <QPushButton>
#include <QSet>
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

// Whether `outer` holds `inner` in the accessibility tree.
bool holds(QAccessibleInterface *outer, QAccessibleInterface *inner)
{
    for (QAccessibleInterface *at = inner->parent(); at; at = at->parent()) {
        if (at->object() == outer->object())
            return true;
    }
    return false;
}

// What a screen reader says a control is called: the labels that point at it (a frame's title
// labels everything in it, and readers leave out a label that holds the control), then its
// name. On Linux Qt names a list by its current entry, its value, which names nothing.
QString spokenName(QAccessibleInterface *face)
{
    QStringList words;
    for (const auto &[label, relation] : face->relations(QAccessible::Label)) {
        if (!holds(label, face))
            words << label->text(QAccessible::Name);
    }
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    const bool nameIsValue = face->role() == QAccessible::ComboBox;
#else
    const bool nameIsValue = false;
#endif
    if (!nameIsValue)
        words << face->text(QAccessible::Name);
    return words.join(QLatin1Char(' ')).simplified();
}

// Every shown node under `face`, depth first.
void walk(QAccessibleInterface *face, QList<QAccessibleInterface *> &seen)
{
    for (int i = 0; i < face->childCount(); ++i) {
        QAccessibleInterface *child = face->child(i);
        if (!child || child->state().invisible)
            continue;
        seen << child;
        walk(child, seen);
    }
}

// What a screen reader meets walking a window's tree: controls that take the focus without a
// name, twins (two of one role sharing a name), the controls met, and the ones Tab reaches that
// the walk missed.
struct Walked
{
    QStringList unnamed, twins, missed;
    QSet<QObject *> met;
};

Walked walkWindow(QWidget *window)
{
    QList<QAccessibleInterface *> nodes;
    walk(QAccessible::queryAccessibleInterface(window), nodes);
    Walked w;
    QMap<QString, QString> seen; // role and name -> the first control with them
    for (QAccessibleInterface *node : nodes) {
        // Rows of a list are its entries, not controls.
        if (!node->state().focusable || node->role() == QAccessible::ListItem)
            continue;
        w.met.insert(node->object());
        const QString who = node->object() ? node->object()->objectName() : QStringLiteral("?");
        const QString name = spokenName(node);
        if (name.isEmpty()) {
            w.unnamed << who;
            continue;
        }
        const QString key = QString::number(node->role()) + QLatin1Char('/') + name;
        if (seen.contains(key))
            w.twins << seen[key] + QStringLiteral(" and ") + who + QStringLiteral(": ") + name;
        else
            seen.insert(key, who);
    }
    for (QWidget *control : window->findChildren<QWidget *>()) {
        // A spin box's own line edit is met as the spin box.
        const bool inSpinBox = qobject_cast<QAbstractSpinBox *>(control->parent());
        if (control->isVisible() && (control->focusPolicy() & Qt::TabFocus) &&
            !w.met.contains(inSpinBox ? control->parent() : control))
            w.missed << control->objectName();
    }
    return w;
}

} // namespace

// The panel as a screen reader and a keyboard see it.
class PanelAccessTest : public QObject
{
    Q_OBJECT
private slots:
    void everyFocusableControlHasAName();
    void treeHasNoNamelessControlAndNoTwins_data();
    void treeHasNoNamelessControlAndNoTwins();
    void listsWithoutCaptionsAreNamed_data();
    void listsWithoutCaptionsAreNamed();
    void buttonsAndPictureAreNamed_data();
    void buttonsAndPictureAreNamed();
    void windowIsAFrame();
    void statusLineIsAStatusBarThatSpeaksItsText();
    void toolTipsSpeakOfThePcsClock();
    void ctrlQClosesAsTheCloseButtonDoes();
    void aboutBoxFromF1AndItsButton();
    void fieldsAreNamedByTheirCaptions_data();
    void fieldsAreNamedByTheirCaptions();
    void listsAreLabelledByTheirCaptions_data();
    void listsAreLabelledByTheirCaptions();
    void displaysExposeTheirText();
    void placeholdersAreNotText_data();
    void placeholdersAreNotText();
    void tabNeverReachesWhatIsNotShown_data();
    void tabNeverReachesWhatIsNotShown();
    void readoutDescribesInWords();
    void pcClockWindowIsAFrameWithAChart();
    void pcClockWindowHasNoNamelessControlAndNoTwins();
    void pcClockWindowTextsAreRead_data();
    void pcClockWindowTextsAreRead();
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

void PanelAccessTest::treeHasNoNamelessControlAndNoTwins_data()
{
    QTest::addColumn<int>("product");
    QTest::addColumn<bool>("question"); // the PC clock's question open in its bar
    QTest::newRow("VR-730, GNSS frame shown") << 0 << false;
    QTest::newRow("VR-610, step buttons shown") << 1 << false;
    QTest::newRow("VR-730, a question in the bar") << 0 << true;
}

// The whole tree as a screen reader walks it, with TOOLS open: every control that takes the
// focus has a name, and no two of one role share it.
void PanelAccessTest::treeHasNoNamelessControlAndNoTwins()
{
    QFETCH(int, product);
    QFETCH(bool, question);
    PanelFixture f;
    panel::Hv7Panel &w = f.start();
    QByteArray dump(17, '\0');
    dump[1] = static_cast<char>(product);
    test::confirmedReport(f, dump);
    w.ToolButton->click();
    if (question) {
        // The clock five hours behind the PC: asked once a minute of its frames has proven it.
        w.UpdateEnable->setChecked(true);
        for (int n = 1; n <= 62; ++n) {
            f.link.inject(timeFrame(n % 60, 9, 3, 25, 9, 7 + n / 60, 8));
            w.tick();
        }
        QVERIFY(w.questionBar()->asking());
        w.questionBar()->settle();
    }
    w.say(QStringLiteral("Settings read from the clock"));
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));

    const Walked walked = walkWindow(&w);
    QVERIFY2(walked.unnamed.isEmpty(), qPrintable(walked.unnamed.join(QLatin1String(", "))));
    QVERIFY2(walked.twins.isEmpty(), qPrintable(walked.twins.join(QLatin1String("; "))));
    // The walk met every control that Tab reaches, the tools column's included.
    QVERIFY2(walked.missed.isEmpty(), qPrintable(walked.missed.join(QLatin1String(", "))));
    const QSet<QObject *> &met = walked.met;
    QVERIFY(met.contains(w.SendDST));
    QCOMPARE(met.contains(w.GnssSatSend), product == 0);
    QCOMPARE(met.contains(w.AdvHour), product == 1);
    QVERIFY(met.contains(w.StatusLine));
}

void PanelAccessTest::listsWithoutCaptionsAreNamed_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("name");
    for (int i = 0; i < 4; ++i) {
        QTest::addRow("relay %d minute", i + 1)
            << QStringLiteral("RlyMin_%1").arg(i) << QStringLiteral("Relay %1 minute").arg(i + 1);
        QTest::addRow("relay %d second", i + 1)
            << QStringLiteral("RlySec_%1").arg(i) << QStringLiteral("Relay %1 second").arg(i + 1);
    }
    QTest::newRow("time mode") << "GnssTimeMode"
                               << "GNSS time mode";
    QTest::newRow("drive") << "Drive1"
                           << "Drive";
}

// A list is named by its caption where Qt's own name for it is its current entry ("00" for all
// eight relay lists, "/" for the drive): the label relation carries the name there.
void PanelAccessTest::listsWithoutCaptionsAreNamed()
{
    QFETCH(QString, list);
    QFETCH(QString, name);
    PanelFixture f;
    panel::Hv7Panel &w = f.start();
    auto *widget = w.findChild<QComboBox *>(list);
    QVERIFY(widget);
    QCOMPARE(widget->accessibleName(), name); // where the platform names a list by it
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(widget);
    QStringList labels;
    for (const auto &[label, relation] : face->relations(QAccessible::Label))
        labels << label->text(QAccessible::Name);
    QVERIFY2(labels.contains(name), qPrintable(labels.join(QLatin1String(", "))));
    // A caption that is never drawn stays out of sight and out of the tab chain.
    auto *caption = w.findChild<QLabel *>(list + QStringLiteral("Caption"));
    QVERIFY(caption);
    QVERIFY(caption->isHidden());
    QCOMPARE(caption->buddy(), widget);
}

void PanelAccessTest::buttonsAndPictureAreNamed_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("role");
    QTest::newRow("time SEND") << "SendTime"
                               << "Send time" << int(QAccessible::Button);
    QTest::newRow("date SEND") << "SendDate"
                               << "Send date" << int(QAccessible::Button);
    QTest::newRow("About") << "AboutButton"
                           << "About Horavane 3" << int(QAccessible::Button);
    QTest::newRow("picture") << "Image1"
                             << "Master clock with its GNSS antenna" << int(QAccessible::Graphic);
}

void PanelAccessTest::buttonsAndPictureAreNamed()
{
    QFETCH(QString, control);
    QFETCH(QString, name);
    QFETCH(int, role);
    PanelFixture f;
    panel::Hv7Panel &w = f.start();
    auto *widget = w.findChild<QWidget *>(control);
    QVERIFY(widget);
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(widget);
    QCOMPARE(face->text(QAccessible::Name), name);
    QCOMPARE(int(face->role()), role);
}

// Qt takes a plain top-level widget for a "filler"; the panel is a frame with its title.
void PanelAccessTest::windowIsAFrame()
{
    PanelFixture f;
    panel::Hv7Panel &w = f.start();
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(&w);
    QCOMPARE(face->role(), QAccessible::Window);
    QCOMPARE(face->text(QAccessible::Name), QStringLiteral("Com1 \u2014 Horavane 3"));
    // Its children are still the window's controls.
    QVERIFY(face->childCount() > 0);
    QCOMPARE(face->child(0)->parent()->object(), &w);
}

// The status line is a status bar whose name is what it says: each new text reaches a screen
// reader as a change of name (QLabel reports one for a label without a name of its own), and
// Tab reaches it.
void PanelAccessTest::statusLineIsAStatusBarThatSpeaksItsText()
{
    PanelFixture f;
    panel::Hv7Panel &w = f.start();
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(w.StatusLine);
    QCOMPARE(face->role(), QAccessible::StatusBar);
    QCOMPARE(w.StatusLine->accessibleName(), QString());
    QCOMPARE(face->text(QAccessible::Description), QStringLiteral("Status line"));
    w.say(QStringLiteral("Time 23:59:59 sent"));
    QCOMPARE(face->text(QAccessible::Name), w.StatusLine->text());
    QVERIFY(face->text(QAccessible::Name).endsWith(QStringLiteral(" Time 23:59:59 sent")));
    QVERIFY(face->state().focusable);
    QVERIFY(w.StatusLine->focusPolicy() & Qt::TabFocus);
}

void PanelAccessTest::toolTipsSpeakOfThePcsClock()
{
    PanelFixture f;
    panel::Hv7Panel &w = f.start();
    QStringList windows;
    for (QWidget *control : w.findChildren<QWidget *>()) {
        if (control->toolTip().contains(QStringLiteral("Windows")))
            windows << control->objectName();
    }
#ifdef Q_OS_WIN
    QCOMPARE(w.UpdateEnable->toolTip(),
             QStringLiteral("Allows the Master Clock to synchronize the Windows system clock"));
#else
    QVERIFY2(windows.isEmpty(), qPrintable(windows.join(QLatin1String(", "))));
    QCOMPARE(w.UpdateEnable->toolTip(),
             QStringLiteral("Allows the Master Clock to set the PC's clock"));
#endif
}

// Ctrl+Q runs what the close button runs: the window's close event, which stores where the DST
// file was picked and closes the port.
void PanelAccessTest::ctrlQClosesAsTheCloseButtonDoes()
{
    PanelFixture f;
    const QString folder = f.dir.filePath(QStringLiteral("dst"));
    QDir().mkpath(folder);
    QFile(folder + QStringLiteral("/a.txt")).open(QIODevice::WriteOnly);
    panel::Hv7Panel &w = f.start();
    QVERIFY(w.Dir1->setPath(folder).ok());
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QVERIFY(f.link.isOpen());
    QTest::keyClick(w.Settime, Qt::Key_Q, Qt::ControlModifier);
    QVERIFY(!w.isVisible());
    QVERIFY(!f.link.isOpen());
    QCOMPARE(f.stored(QStringLiteral("Directory")), QDir::cleanPath(folder));
    QCOMPARE(f.stored(QStringLiteral("FileIndex")), QStringLiteral("0"));
    QVERIFY(w.Settime->text().isEmpty()); // the key was not typed into the box
}

void PanelAccessTest::aboutBoxFromF1AndItsButton()
{
    PanelFixture f;
    panel::Hv7Panel &w = f.start();
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QTest::keyClick(w.CommSel, Qt::Key_F1);
    auto *box = w.findChild<QMessageBox *>(QStringLiteral("AboutBox"));
    QVERIFY(box);
    QVERIFY(box->isVisible());
    // It does not hold the panel up: frames are still read while it is open.
    QVERIFY(!box->isModal());
    const QString text = box->text();
    for (const QString &part : {QStringLiteral("version %1").arg(QLatin1String(build::Version)),
                                QStringLiteral("Licence: MIT"),
                                QStringLiteral("Home: %1").arg(QLatin1String(build::Homepage)),
                                QStringLiteral("Qt %1").arg(QLatin1String(qVersion()))})
        QVERIFY2(text.contains(part), qPrintable(part + QStringLiteral(" in ") + text));
    QVERIFY(QString(build::Homepage).startsWith(QLatin1String("http")));

    // Asked again, the open box comes forward; no second one opens.
    w.AboutButton->click();
    QCOMPARE(w.findChildren<QMessageBox *>().size(), 1);
    box->accept();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(w.findChildren<QMessageBox *>().isEmpty()); // deleted once closed
    w.AboutButton->click();
    QCOMPARE(w.findChildren<QMessageBox *>().size(), 1);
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
    test::confirmedReport(f, dump);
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

// The readout's tool tip may be markup that shows a path literally; a screen reader is told the
// words. Here chrony's socket path looks like markup, before any frame has come.
void PanelAccessTest::readoutDescribesInWords()
{
    PanelFixture f;
    QVERIFY(f.prefs->storeFeedsChrony(true));
    QVERIFY(f.prefs->storeChronySocket(QStringLiteral("/tmp/<b>x</b>.sock")));
    panel::Hv7Panel &w = f.start();
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(w.PcClockReadout);
    const QString description = face->text(QAccessible::Description);
    QVERIFY2(description.startsWith(QStringLiteral("No confirmed time frame yet\nchrony keeps the "
                                                   "PC's clock (/tmp/<b>x</b>.sock)")),
             qPrintable(description));

    for (int sec = 1; sec <= 4; ++sec) {
        f.link.inject(timeFrame(sec, 9, 3, 25, 14, 7, 8));
        w.tick();
    }
    QVERIFY2(face->text(QAccessible::Description)
                 .startsWith(QStringLiteral("The PC's clock agrees with the master clock at ")),
             qPrintable(face->text(QAccessible::Description)));
}

namespace {

// The panel after five frames, two of them measured, its PC Clock window open and shown.
struct PcClockScene
{
    PanelFixture f;
    panel::Hv7Panel &w = f.start();
    panel::PcClockWindow *window = nullptr;

    PcClockScene()
    {
        for (int sec = 1; sec <= 5; ++sec) {
            f.link.inject(timeFrame(sec, 9, 3, 25, 14, 7, 8));
            w.tick();
        }
        window = w.openPcClockWindow();
        window->setSaveFileChooser(
            [this](QWidget *, const QString &) { return f.dir.filePath(QStringLiteral("o.csv")); });
    }
    template<typename T = QWidget> T *child(const char *name)
    {
        return window->findChild<T *>(QLatin1String(name));
    }
};

} // namespace

// Qt would call the window a "filler"; it is a frame with its title. The plot is a chart that
// says what it shows.
void PanelAccessTest::pcClockWindowIsAFrameWithAChart()
{
    PcClockScene s;
    QVERIFY(QTest::qWaitForWindowExposed(s.window));
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(s.window);
    QCOMPARE(face->role(), QAccessible::Window);
    QCOMPARE(face->text(QAccessible::Name), QStringLiteral("PC Clock"));

    QAccessibleInterface *plot = QAccessible::queryAccessibleInterface(s.child("offsetPlot"));
    QCOMPARE(plot->role(), QAccessible::Chart);
    QCOMPARE(plot->text(QAccessible::Name), QStringLiteral("PC minus clock over the last hour"));
    QVERIFY2(plot->text(QAccessible::Description)
                 .startsWith(QStringLiteral("2 points over the last hour, from +0.000 ms to "
                                            "+0.000 ms; no step of the PC clock")),
             qPrintable(plot->text(QAccessible::Description)));
    QVERIFY(plot->state().focusable);
}

// The window as a screen reader walks it, a result saved and the adapter's hint shown: every
// control that takes the focus has a name, and no two of one role share it.
void PanelAccessTest::pcClockWindowHasNoNamelessControlAndNoTwins()
{
    PcClockScene s;
    s.window->setAdapterHint(QStringLiteral("The USB serial adapter ttyUSB0 holds bytes back"));
    s.window->saveCsv();
    QVERIFY(QTest::qWaitForWindowExposed(s.window));

    const Walked walked = walkWindow(s.window);
    QVERIFY2(walked.unnamed.isEmpty(), qPrintable(walked.unnamed.join(QLatin1String(", "))));
    QVERIFY2(walked.twins.isEmpty(), qPrintable(walked.twins.join(QLatin1String("; "))));
    QVERIFY2(walked.missed.isEmpty(), qPrintable(walked.missed.join(QLatin1String(", "))));
    QVERIFY(walked.met.contains(s.child("saveResult")));
}

void PanelAccessTest::pcClockWindowTextsAreRead_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("begins");
    QTest::addColumn<QString>("label"); // the caption a screen reader reads before it, if any
    QTest::newRow("last minute") << "minuteStats"
                                 << "Last minute, 2 points: last +0.000 ms" << QString();
    QTest::newRow("last hour") << "hourStats"
                               << "Last hour, 2 points: last +0.000 ms" << QString();
    QTest::newRow("late frames") << "lateFrames"
                                 << "late frames: 0 in the last hour" << QString();
    QTest::newRow("state") << "modeState"
                           << "The panel does not set the PC's clock"
                           << "State:";
    QTest::newRow("saved") << "saveResult"
                           << "Saved 2 points to " << QString();
}

// What the window says in words reaches a screen reader as the text's name, so each new text
// is read as it changes; none is hidden behind a fixed caption.
void PanelAccessTest::pcClockWindowTextsAreRead()
{
    QFETCH(QString, text);
    QFETCH(QString, begins);
    QFETCH(QString, label);
    PcClockScene s;
    auto *widget = s.child<QLabel>(text.toLatin1().constData());
    QVERIFY(widget);
    // Nothing saved, nothing to read: the result is not there.
    if (text == QLatin1String("saveResult")) {
        QVERIFY(widget->isHidden());
        s.window->saveCsv();
    }
    QVERIFY(QTest::qWaitForWindowExposed(s.window));
    QVERIFY(widget->isVisible());
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(widget);
    QCOMPARE(face->text(QAccessible::Name), widget->text());
    QVERIFY2(widget->text().startsWith(begins), qPrintable(widget->text()));
    QVERIFY(face->state().focusable);
    if (!label.isEmpty())
        QCOMPARE(spokenName(face), label + QLatin1Char(' ') + widget->text());
}

QTEST_MAIN(PanelAccessTest)
#include "test_panel_access.moc"
