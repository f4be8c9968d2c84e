// SPDX-License-Identifier: MIT
#include "panel/filepickers.h"
#include "panel/periodbox.h"
#include "panel/valuetables.h"
#include "panelfixture.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace hv;
using hv::test::PanelFixture;

namespace {

// Makes an empty file, or empties one that exists. QFile does not create folders, so the parent
// folder must be there first; callers make it with mkpath or through HomeAt. QVERIFY here returns
// from touch() alone: a failed open marks the test as failed, but the calling test runs on.
void touch(const QString &path)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
}

// $HOME pointed at a folder of the test's own while it lives.
class HomeAt
{
public:
    // The old value is read in the initialiser list, before the body overwrites the variable.
    // Build one before start(), because the panel looks at $HOME while it starts.
    explicit HomeAt(const QString &folder)
        : m_old(qgetenv("HOME"))
    {
        // The folder is created as well as named, so a test can touch() files in it straight away.
        // A test that wants $HOME to name a missing folder has to remove it afterwards.
        QDir().mkpath(folder);
        qputenv("HOME", QFile::encodeName(folder));
    }
    // Restoring in the destructor also covers a failed QCOMPARE or QVERIFY, which returns from the
    // test early; otherwise the changed $HOME would leak into the tests that run after it.
    ~HomeAt() { qputenv("HOME", m_old); }
    // Not copyable, as each copy would put $HOME back when it died, possibly while another object
    // still needed its own folder in place.
    HomeAt(const HomeAt &) = delete;
    HomeAt &operator=(const HomeAt &) = delete;

private:
    QByteArray m_old;
};

} // namespace

// Start-up, port selection, the period box, the tools toggle and shutdown.
class PanelStartupTest : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs the private slots as tests in the order declared here. A slot whose name ends
    // in _data is not a test itself: it fills the rows with which the slot of the same name is
    // then called, once per row.
    void firstRunOpensCom1AndAsksForSettings();
    void windowsPlaceReadsAsTheRoot();
    void missingStoredFolderStaysStored_data();
    void missingStoredFolderStaysStored();
    void storedValuesThatAreNotNumbers_data();
    void storedValuesThatAreNotNumbers();
    void preferencesThatCannotBeReadGiveOneBox_data();
    void preferencesThatCannotBeReadGiveOneBox();
    void storedPortThatCannotOpen();
    void storedPortOutsideTheList_data();
    void storedPortOutsideTheList();
    void storedPeriod_data();
    void storedPeriod();
    void storedFileIndexPastTheLastFile();
    void storedFolderAndFileAreRestored();
    void periodBoxKeys_data();
    void periodBoxKeys();
    void escapeInEmptyPeriodBoxChangesNothing();
    void longStoredPeriodKeysCannotLengthen();
    void periodBoxPaste_data();
    void periodBoxPaste();
    void updateSwitchIsStored();
    void pickingAPortReopensAndStoresIt();
    void pickingAPortThatFailsKeepsTheStoredOne();
    void lostLineWarnsOnceAndReconnects();
    void pickDuringALossWins();
    void toolsToggleWidensAndNarrows();
    void shutdownStoresThePickers();
    void aStoreThatCannotBeWrittenSaysWhatToDo();
    void aRunThatChangesNothingWritesNothing();
    void windowDeclaresItsControls();
    void tabOrderStartsAtThePortList();
    void captionsFitTheirControls();
};

// Starts with nothing stored, so the values checked here are the panel's defaults. The port and
// the period are also written back to the store during start-up, not just used.
void PanelStartupTest::firstRunOpensCom1AndAsksForSettings()
{
    PanelFixture f;
    const HomeAt home(f.dir.filePath("home"));
    // One .txt file in the home folder, so that the count of 1 further down shows the file list
    // really read that folder.
    touch(f.dir.filePath("home/rules.txt"));
    auto &w = f.start();
    QCOMPARE(f.warnings.texts, QStringList());
    // The list counts from 0 and ports from 1, so row 0 is Com1 and row 6 is Com7. The store and
    // the link both use the port number, not the row.
    QCOMPARE(w.CommSel->currentIndex(), 0);
    QCOMPARE(f.link.opened, QList<int>{1});
    QCOMPARE(f.stored("Orlixcomm"), QStringLiteral("1"));
    QCOMPARE(f.link.discardCount, 1);
    QVERIFY(!w.UpdateEnable->isChecked());
    QCOMPARE(w.UpdateVal->text(), QStringLiteral("10"));
    QCOMPARE(w.UpdateRate, 10);
    QCOMPARE(f.stored("UpdatePeriod"), QStringLiteral("10"));
    QCOMPARE(w.Secctr, 2);
    QCOMPARE(w.GnssTimeMode->currentIndex(), 0);
    QCOMPARE(w.width(), 494);
    QCOMPARE(w.caption(), QStringLiteral("Horavane 3"));
#ifndef Q_OS_WIN
    // Where there are no drive letters a first run looks in the home folder.
    QCOMPARE(w.Drive1->drive(), QStringLiteral("/"));
    // Both sides have to be in cleaned form, since the comparison is between texts and not between
    // folders.
    QCOMPARE(w.Dir1->path(), QDir::cleanPath(f.dir.filePath("home")));
    QCOMPARE(w.File1->count(), 1);
#endif
    // Row -1 means that no file is selected. A first run lists the files but picks none of them.
    QCOMPARE(w.File1->selectedRow(), -1);
    // The read-device request. It is the single write of a first start, and other tests compare
    // against the same three bytes when a port is opened again.
    QCOMPARE(f.link.writes, QList<QByteArray>{test::bytes({0x01, 0xFA, 0x85})});
    // The settings lists stay empty until the clock reports.
    QCOMPARE(w.TimeZone->currentIndex(), -1);
    QCOMPARE(w.RlyMin[3]->currentIndex(), -1);
}

void PanelStartupTest::windowsPlaceReadsAsTheRoot()
{
#ifdef Q_OS_WIN
    QSKIP("drive letters mean what they say on Windows");
#endif
    PanelFixture f;
    // A drive and folder in Windows form, as a store carried over from there would hold. Elsewhere
    // both read as "/" without a warning, so this does not count as a missing folder.
    f.store("Drive", "C:");
    f.store("Directory", "C:\\");
    auto &w = f.start();
    QCOMPARE(f.warnings.texts, QStringList());
    QCOMPARE(w.Drive1->drive(), QStringLiteral("/"));
    QCOMPARE(w.Dir1->path(), QStringLiteral("/"));
}

void PanelStartupTest::missingStoredFolderStaysStored_data()
{
    QTest::addColumn<bool>("homeExists");
    QTest::newRow("falls back to the home folder") << true;
    QTest::newRow("no home folder either: the root") << false;
}

void PanelStartupTest::missingStoredFolderStaysStored()
{
    QFETCH(bool, homeExists);
    PanelFixture f;
    // This folder is never created, which is what makes the stored place unavailable.
    const QString stick = f.dir.filePath("media/usb");
    const QString home = f.dir.filePath("home");
    const HomeAt pinned(home);
    if (homeExists) {
        touch(home + "/a.txt");
        touch(home + "/b.txt");
    } else {
        // HomeAt has just created the folder, so it is removed again here while $HOME goes on
        // naming it. That leaves the root as the place to fall back to.
        QVERIFY(QDir(home).removeRecursively());
    }
    const QString shown = homeExists ? QDir::cleanPath(home) : QStringLiteral("/");
    f.store("Drive", stick);
    f.store("Directory", stick + "/dst");
    // The home folder holds two files, so row 1 would exist there too. The check for row -1 below
    // therefore proves that the stored index is not applied to a folder it was not stored for.
    f.store("FileIndex", "1");

    // The stick is unplugged on two runs in a row: one box each time, the stored place kept.
    for (int run = 0; run < 2; ++run) {
        // Both runs share one fixture, and its warnings add up. Without this the second run would
        // see the first run's box as well.
        f.warnings.texts.clear();
        auto &w = f.start();
        QCOMPARE(f.warnings.texts,
                 QStringList{QStringLiteral("The DST file folder %1/dst is not available; the "
                                            "pickers show %2 instead, and %1/dst stays stored "
                                            "until you pick another place")
                                 .arg(stick, shown)});
        QCOMPARE(w.Dir1->path(), shown);
        QCOMPARE(w.File1->path(), shown);
        QVERIFY(!w.Drive1->drive().isEmpty());
        if (homeExists)
            QCOMPARE(w.File1->count(), 2);
        QCOMPARE(w.File1->selectedRow(), -1);
        // Closing is the point at which the pickers are stored, so the three checks of the store
        // only mean something after it.
        w.close();
        QCOMPARE(f.stored("Drive"), stick);
        QCOMPARE(f.stored("Directory"), stick + "/dst");
        QCOMPARE(f.stored("FileIndex"), QStringLiteral("1"));
    }

    // Picking another place stores it.
    if (!homeExists)
        return;
    auto &w = f.start();
    QVERIFY(w.File1->selectRow(1).ok());
    w.close();
    QCOMPARE(f.stored("Directory"), shown);
    QCOMPARE(f.stored("Drive"), w.Drive1->drive());
    // The same text as before, but it now counts within the home folder, where row 1 is b.txt.
    QCOMPARE(f.stored("FileIndex"), QStringLiteral("1"));
}

// Each row puts one unusable text under one key and gives the whole box expected for it: what is
// wrong, then a line break and the step that puts it right.
void PanelStartupTest::storedValuesThatAreNotNumbers_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("box");
    // Each box ends with what to do.
    const QString pickPort = QStringLiteral(
        "\nPick the clock's port in the Serial Port list; it is stored once it opens.");
    const QString pickFile =
        QStringLiteral("\nPick the DST file again (TOOLS); it is stored when the panel closes.");
    const QString tickOrClear =
        QStringLiteral("\nTick or clear \"Update PC Clock\" to store it again.");
    const QString typePeriod = QStringLiteral("\nType a period of 1 to 9999 seconds to change it.");
    QTest::newRow("port beyond 16 bits")
        << "Orlixcomm"
        << "99999"
        << "Stored port 99999 is out of range; Com1 to Com50" + pickPort;
    // The first number past the end of the list: Com50 is the last port, so 50 would still be
    // taken.
    QTest::newRow("port above the list")
        << "Orlixcomm"
        << "51"
        << "Stored port 51 is out of range; Com1 to Com50" + pickPort;
    QTest::newRow("port zero") << "Orlixcomm"
                               << "0"
                               << "Stored port 0 is out of range; Com1 to Com50" + pickPort;
    QTest::newRow("port nan") << "Orlixcomm"
                              << "nan"
                              << "Stored port \"nan\" is not a number; Com1 to Com50" + pickPort;
    QTest::newRow("switch nan") << "Enabled"
                                << "nan"
                                << "The stored \"Update PC Clock\" state \"nan\" is neither 0 "
                                   "nor 1" +
                                       tickOrClear;
    QTest::newRow("switch inf") << "Enabled"
                                << "inf"
                                << "The stored \"Update PC Clock\" state \"inf\" is neither 0 "
                                   "nor 1" +
                                       tickOrClear;
    QTest::newRow("file index nan") << "FileIndex"
                                    << "nan"
                                    << "The stored file index \"nan\" is not a number" + pickFile;
    QTest::newRow("file index beyond 16 bits")
        << "FileIndex"
        << "99999"
        << "The stored file index 99999 is out of range (-1 to 32767)" + pickFile;
    // A stored period of 16 bits is used as it is; beyond that the default stands in.
    QTest::newRow("period beyond 16 bits")
        << "UpdatePeriod"
        << "99999"
        << "The stored update period \"99999\" is out of range (1 to 32767); the panel uses 10 s" +
               typePeriod;
}

// Whatever the key, start-up has to go on with a default, show exactly one box and leave the bad
// text in the store.
void PanelStartupTest::storedValuesThatAreNotNumbers()
{
    QFETCH(QString, key);
    QFETCH(QString, stored);
    QFETCH(QString, box);
    PanelFixture f;
    const QString folder = f.dir.filePath("dst");
    QDir().mkpath(folder);
    // One file in the list tells "no file selected" apart from "no files found": the count must be
    // 1 while the row is -1.
    touch(folder + "/a.txt");
    f.store("Directory", folder);
    f.store(key, stored);
    auto &w = f.start();
    // One box, and the default in its place.
    QCOMPARE(f.warnings.texts, QStringList{box});
    QVERIFY(!w.UpdateEnable->isChecked());
    QCOMPARE(w.File1->count(), 1);
    QCOMPARE(w.File1->selectedRow(), -1);
    QCOMPARE(int(w.UpdateRate), 10);
    // A bad port is not replaced by Com1, although a first run with no stored port does open Com1.
    // Opening a port the user never chose could send the request to some other device.
    if (key == "Orlixcomm") {
        // No port named, none opened, nothing sent.
        QVERIFY(f.link.opened.isEmpty());
        QCOMPARE(w.CommSel->currentIndex(), -1);
        QVERIFY(f.link.writes.isEmpty());
    } else {
        QCOMPARE(f.link.opened, QList<int>{1});
    }
    // What the user stored stays until they choose otherwise.
    QCOMPARE(f.stored(key), stored);
}

void PanelStartupTest::preferencesThatCannotBeReadGiveOneBox_data()
{
    QTest::addColumn<QByteArray>("text"); // empty: a folder stands where the file should be
    QTest::addColumn<QString>("box");     // %1: the file
    // True where the run can still save, which also means that a .bad copy of the original is
    // expected.
    QTest::addColumn<bool>("saved");
    QTest::newRow("unmatched quote")
        << QByteArray("[Startup]\nUpdatePeriod=\"25\nOrlixcomm=1\n")
        << "The preferences file %1 could not be read in full; the original is kept as %1.bad "
           "and the values that could be read are used\nCheck the panel's settings and set "
           "again any that are not as you left them."
        << true;
    QTest::newRow("line without a value")
        << QByteArray("[Startup]\nEnabled\nUpdatePeriod=25\n")
        << "The preferences file %1 could not be read in full; the original is kept as %1.bad "
           "and the values that could be read are used\nCheck the panel's settings and set "
           "again any that are not as you left them."
        << true;
    QTest::newRow("not a regular file") << QByteArray()
                                        << "The preferences file %1 is not a regular file; it "
                                           "is not read, the defaults are used and nothing is "
                                           "saved this run\nRemove it or move it away, then "
                                           "start the panel again."
                                        << false;
}

// The damaged file must be in place before the Preferences object is built, and that object must
// replace the fixture's own before start(). A setting is then changed to see whether saving works.
void PanelStartupTest::preferencesThatCannotBeReadGiveOneBox()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, box);
    QFETCH(bool, saved);
    PanelFixture f;
    // Makes the parent folder only, since path() leaves off the file name. The mkpath below takes
    // the full name and so puts a folder where the file belongs.
    QDir().mkpath(QFileInfo(f.prefsFile()).path());
    if (text.isEmpty()) {
        QVERIFY(QDir().mkpath(f.prefsFile()));
    } else {
        // The file object lives in this block alone, so its text is flushed and the file closed
        // before Preferences reads it.
        QFile file(f.prefsFile());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    f.prefs = std::make_unique<prefs::Preferences>(f.prefsFile());
    auto &w = f.start();
    w.UpdateVal->setText(QStringLiteral("30"));
    w.close();
    // Saving worked, or the one box said it would not happen: no second box either way.
    QCOMPARE(f.warnings.texts, QStringList{box.arg(f.prefsFile())});
    if (saved) {
        QCOMPARE(f.stored("UpdatePeriod"), QStringLiteral("30"));
        QFile bad(f.prefsFile() + ".bad");
        QVERIFY(bad.open(QIODevice::ReadOnly));
        // The copy must match byte for byte: it is the user's one way back to what the reader
        // could not make out.
        QCOMPARE(bad.readAll(), text);
    }
}

// A port within the list that will not open is a different case from a number outside it: the open
// is tried, the list still shows Com3 at row 2, and the stored number stays for the next start.
void PanelStartupTest::storedPortThatCannotOpen()
{
    PanelFixture f;
    f.store("Orlixcomm", "3");
    f.link.unopenable = {3};
    auto &w = f.start();
    // One box for the open: the discard and the read-device request that need the port pass
    // without boxes of their own.
    QCOMPARE(f.warnings.texts.size(), 1);
    QVERIFY(f.warnings.texts[0].contains(QStringLiteral("Com3")));
    QVERIFY(f.warnings.texts[0].contains(QStringLiteral("No such file or directory")));
    // Nothing was opened, so there is no old input to throw away.
    QCOMPARE(f.link.discardCount, 0);
    QCOMPARE(w.PortError, 1);
    QCOMPARE(w.CommSel->currentIndex(), 2);
    QVERIFY(f.link.writes.isEmpty());
    QCOMPARE(f.stored("Orlixcomm"), QStringLiteral("3"));
    // Start-up carried on past the failures.
    QCOMPARE(w.UpdateRate, 10);
}

void PanelStartupTest::storedPortOutsideTheList_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("box"); // less the step that ends it
    QTest::newRow("far above") << "99"
                               << "Stored port 99 is out of range; Com1 to Com50";
    QTest::newRow("negative") << "-1"
                              << "Stored port -1 is out of range; Com1 to Com50";
    // The store holds a bare number. A port name is refused even where its digits would name a
    // port in the list.
    QTest::newRow("not a number") << "COM1"
                                  << "Stored port \"COM1\" is not a number; Com1 to Com50";
}

void PanelStartupTest::storedPortOutsideTheList()
{
    QFETCH(QString, stored);
    QFETCH(QString, box);
    PanelFixture f;
    f.store("Orlixcomm", stored);
    auto &w = f.start();
    QVERIFY(f.link.opened.isEmpty());
    QCOMPARE(w.CommSel->currentIndex(), -1);
    QCOMPARE(f.stored("Orlixcomm"), stored);
    QCOMPARE(f.warnings.texts,
             QStringList{box + QStringLiteral("\nPick the clock's port in the Serial Port list; "
                                              "it is stored once it opens.")});
    QCOMPARE(w.UpdateRate, 10);

    // Picking a port works as ever and stores it.
    w.CommSel->setCurrentIndex(3);
    // setCurrentIndex() does not emit activated(), which QComboBox keeps for a choice made by the
    // user. The test therefore sets the row and then emits the signal itself, in the order a real
    // pick would follow.
    emit w.CommSel->activated(3);
    QCOMPARE(f.link.opened, QList<int>{4});
    QCOMPARE(f.stored("Orlixcomm"), QStringLiteral("4"));
}

// The four results of one stored text: what the box shows, the period in use, what the store holds
// after start-up, and how many boxes appear. For "-7" the box keeps "-7", the panel runs at 7 and
// "7" is written back.
void PanelStartupTest::storedPeriod_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("rate");
    QTest::addColumn<QString>("restored");
    QTest::addColumn<int>("boxes");
    QTest::newRow("negative") << "-7"
                              << "-7" << 7 << "7" << 0;
    QTest::newRow("zero") << "0"
                          << "0" << 1 << "1" << 0;
    // Written into the box as it is, an empty text changes nothing: the rule runs at 1.
    QTest::newRow("empty") << ""
                           << "" << 1 << "" << 0;
    QTest::newRow("leading zeros") << "0005"
                                   << "0005" << 5 << "5" << 0;
    // 2.5 lies midway between 2 and 3 and goes to the even one, 2; rounding halves up would give
    // 3.
    QTest::newRow("half to even") << "2.5"
                                  << "2.5" << 2 << "2" << 0;
    // Text without a number runs at 1, just as zero does, and brings no box. Only a number too
    // large for the range is reported.
    QTest::newRow("not a number") << "abc"
                                  << "abc" << 1 << "1" << 0;
    // The box takes four typed characters; what start-up puts there is not cut, and a period
    // of 16 bits is used as it is, shown as used.
    QTest::newRow("longer than the box") << "00012"
                                         << "00012" << 12 << "12" << 0;
    QTest::newRow("five digits") << "20000"
                                 << "20000" << 20000 << "20000" << 0;
    // The sign is dropped before the range counts, so -32767 gives 32767, the largest period
    // accepted. One more, 32768, falls back to 10.
    QTest::newRow("longest 16-bit period") << "-32767"
                                           << "-32767" << 32767 << "32767" << 0;
    // Beyond 16 bits: one box, and the default shown and used; the stored text stays.
    QTest::newRow("beyond 16 bits") << "32768"
                                    << "10" << 10 << "32768" << 1;
}

void PanelStartupTest::storedPeriod()
{
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    QFETCH(int, rate);
    QFETCH(QString, restored);
    QFETCH(int, boxes);
    PanelFixture f;
    f.store("UpdatePeriod", stored);
    auto &w = f.start();
    QCOMPARE(w.UpdateVal->text(), shown);
    QCOMPARE(int(w.UpdateRate), rate);
    QCOMPARE(f.stored("UpdatePeriod"), restored);
    QCOMPARE(f.warnings.texts.size(), boxes);
    if (boxes) {
        // The box quotes the stored text itself, not the default shown in its place, so the user
        // can see which value was refused.
        QVERIFY2(f.warnings.texts[0].contains(QLatin1Char('"') + stored + QLatin1Char('"')),
                 qPrintable(f.warnings.texts[0]));
    }
}

// Index 5 with two files, whose rows are 0 and 1. The list selects nothing instead of taking the
// nearest row, and one box reports it.
void PanelStartupTest::storedFileIndexPastTheLastFile()
{
    PanelFixture f;
    const QString folder = f.dir.filePath("dst");
    QDir().mkpath(folder);
    touch(folder + "/one.txt");
    touch(folder + "/two.txt");
    f.store("Directory", folder);
    f.store("FileIndex", "5");
    auto &w = f.start();
    QCOMPARE(f.warnings.texts.size(), 1);
    QCOMPARE(w.File1->count(), 2);
    QCOMPARE(w.File1->selectedRow(), -1);
    QCOMPARE(f.link.writes.size(), 1); // start-up carried on to the read-device request
}

void PanelStartupTest::storedFolderAndFileAreRestored()
{
    PanelFixture f;
    const QString folder = f.dir.filePath("dst");
    QDir().mkpath(folder);
    // The names are created out of order and in mixed case, with four near misses beside them:
    // another ending, .txt in the middle, no dot, and a folder with a matching name. Only b.TXT
    // and A.txt belong in the list, so stored index 1 is b.TXT.
    touch(folder + "/b.TXT");
    touch(folder + "/A.txt");
    touch(folder + "/c.dat");
    touch(folder + "/c.txt.bak");
    touch(folder + "/txt");
    QDir().mkpath(folder + "/sub.txt"); // a folder, not a file
    f.store("Directory", folder);
    f.store("FileIndex", "1");
    auto &w = f.start();
    QCOMPARE(f.warnings.texts, QStringList());
    QCOMPARE(w.Dir1->path(), QDir::cleanPath(folder));
    QCOMPARE(w.File1->count(), 2); // *.txt, letter case ignored, in name order
    QCOMPARE(w.File1->item(0)->text(), QStringLiteral("A.txt"));
    QCOMPARE(w.File1->selectedName(), QStringLiteral("b.TXT"));
}

void PanelStartupTest::periodBoxKeys_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("rate");
    QTest::addColumn<QString>("stored");
    QTest::newRow("zero gives one") << "0"
                                    << "0" << 1 << "1";
    QTest::newRow("leading zeros") << "0005"
                                   << "0005" << 5 << "5";
    QTest::newRow("letters dropped") << "a1b2"
                                     << "12" << 12 << "12";
    QTest::newRow("at most four") << "123456"
                                  << "1234" << 1234 << "1234";
    QTest::newRow("largest") << "9999"
                             << "9999" << 9999 << "9999";
    // Each key is judged on its own, so dropping the sign and the point from -1.5 leaves 1 and 5,
    // which read as 15 and not as 1.5.
    QTest::newRow("sign and point dropped") << "-1.5"
                                            << "15" << 15 << "15";
}

void PanelStartupTest::periodBoxKeys()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(int, rate);
    QFETCH(QString, stored);
    PanelFixture f;
    auto &w = f.start();
    // A first run puts 10 in the box, and the typed keys would otherwise be added to it.
    w.UpdateVal->clear();
    QTest::keyClicks(w.UpdateVal, typed);
    QCOMPARE(w.UpdateVal->text(), shown);
    QCOMPARE(int(w.UpdateRate), rate);
    QCOMPARE(f.stored("UpdatePeriod"), stored);

    // Backspace passes.
    QTest::keyClick(w.UpdateVal, Qt::Key_Backspace);
    // chopped(1) is the text less its last character: "1234" becomes "123", and "0" becomes empty.
    QCOMPARE(w.UpdateVal->text(), shown.chopped(1));
    // Escape empties a box that holds text: 1 runs and is stored.
    if (shown.size() >= 2) {
        QTest::keyClick(w.UpdateVal, Qt::Key_Escape);
        QCOMPARE(w.UpdateVal->text(), QString());
        QCOMPARE(int(w.UpdateRate), 1);
        QCOMPARE(f.stored("UpdatePeriod"), QStringLiteral("1"));
        // The emptying by Escape has to stay on the box's undo list; replacing the text with
        // setText() would clear that history.
        QTest::keyClick(w.UpdateVal, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(w.UpdateVal->text(), shown.chopped(1));
    }
    // Select all and delete: an empty box gives 0, so 1, which runs and is stored; undo
    // brings the text back, and its period.
    if (shown.size() < 2)
        return;
    QTest::keyClick(w.UpdateVal, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(w.UpdateVal, Qt::Key_Delete);
    QCOMPARE(w.UpdateVal->text(), QString());
    QCOMPARE(int(w.UpdateRate), 1);
    QCOMPARE(f.stored("UpdatePeriod"), QStringLiteral("1"));
    QTest::keyClick(w.UpdateVal, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(w.UpdateVal->text(), shown.chopped(1));
    // Compared with the period in use and not with the text, because the two can differ: after
    // "0005" the box is back at "000", which runs and is stored as 1.
    QCOMPARE(f.stored("UpdatePeriod"), QString::number(w.UpdateRate));
}

// Text put in by the program may be longer than four characters, but keys must not make it longer
// or rework it at that length.
void PanelStartupTest::longStoredPeriodKeysCannotLengthen()
{
    PanelFixture f;
    f.store("UpdatePeriod", "20000");
    auto &w = f.start();
    w.UpdateVal->setFocus();
    QTest::keyClick(w.UpdateVal, Qt::Key_End);
    // The box already holds five characters, so the key is refused and the text stays as it was.
    QTest::keyClicks(w.UpdateVal, QStringLiteral("6"));
    QCOMPARE(w.UpdateVal->text(), QStringLiteral("20000"));
    QCOMPARE(f.warnings.texts, QStringList());
    // Shortened by a key, it takes keys up to four characters again, never five.
    QTest::keyClick(w.UpdateVal, Qt::Key_Backspace);
    QTest::keyClick(w.UpdateVal, Qt::Key_Backspace);
    // Two backspaces take 20000 to 200. The 6 then makes 2006, which is full at four characters,
    // so the 7 and the 8 are refused.
    QTest::keyClicks(w.UpdateVal, QStringLiteral("678"));
    QCOMPARE(w.UpdateVal->text(), QStringLiteral("2006"));
    QCOMPARE(int(w.UpdateRate), 2006);
    QCOMPARE(f.stored("UpdatePeriod"), QStringLiteral("2006"));
    // Nor does a key typed over a selection make a stored text of five a typed one of five.
    w.UpdateVal->setText(QString()); // as a user's select-all and delete
    // show() gets five characters into the box, which typing cannot do.
    w.UpdateVal->findChild<panel::PeriodBoxInput *>()->show(QStringLiteral("20000"));
    // Selects the second character. Typing over it would keep the length at five and give 25000,
    // so a check on growth alone would allow it; the key has to be refused all the same.
    w.UpdateVal->setSelection(1, 1);
    QTest::keyClicks(w.UpdateVal, QStringLiteral("5"));
    QCOMPARE(w.UpdateVal->text(), QStringLiteral("20000"));
}

void PanelStartupTest::periodBoxPaste_data()
{
    QTest::addColumn<QString>("held");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("rate");
    QTest::newRow("digits") << ""
                            << "25"
                            << "25" << 25;
    QTest::newRow("blanks and a unit dropped") << ""
                                               << " 30 s\n"
                                               << "30" << 30;
    QTest::newRow("sign and point dropped") << ""
                                            << "-1.5"
                                            << "15" << 15;
    QTest::newRow("four digits of many") << ""
                                         << "1234567"
                                         << "1234" << 1234;
    // The filter comes before the cut: letters take no room.
    QTest::newRow("digits among letters") << ""
                                          << "a1b2c3d4e5"
                                          << "1234" << 1234;
    // The x is dropped first, which leaves 345. The box has room for two more characters after 12,
    // so 3 and 4 go in and the 5 is cut.
    QTest::newRow("after what the box holds") << "12"
                                              << "x345"
                                              << "1234" << 1234;
    QTest::newRow("no digit: nothing changes") << "12"
                                               << "abc"
                                               << "12" << 12;
    // A full box has no room left, so the paste is ignored and pushes nothing out.
    QTest::newRow("full box: nothing changes") << "1234"
                                               << "5"
                                               << "1234" << 1234;
}

// A paste goes past the key filter: it keeps only the digits, and the box still takes at most
// four characters.
void PanelStartupTest::periodBoxPaste()
{
    QFETCH(QString, held);
    QFETCH(QString, pasted);
    QFETCH(QString, shown);
    QFETCH(int, rate);
    PanelFixture f;
    auto &w = f.start();
    // Setting the text runs the period rule too, so the rows in which nothing changes still find
    // the held period in use and in the store.
    w.UpdateVal->setText(held);
    w.UpdateVal->setFocus();
    // Puts the cursor behind the held text with nothing selected, so that the paste adds to it and
    // does not land in front of it or replace it.
    QTest::keyClick(w.UpdateVal, Qt::Key_End);
    QGuiApplication::clipboard()->setText(pasted);
    QTest::keyClick(w.UpdateVal, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(w.UpdateVal->text(), shown);
    QCOMPARE(int(w.UpdateRate), rate);
    QCOMPARE(f.stored("UpdatePeriod"), QString::number(rate));
    QCOMPARE(f.warnings.texts, QStringList());
}

void PanelStartupTest::escapeInEmptyPeriodBoxChangesNothing()
{
    PanelFixture f;
    auto &w = f.start();
    w.UpdateVal->clear();
    w.UpdateRate = 42; // would be overwritten if the rule ran again
    // The counterpart of the Escape in periodBoxKeys, where the box holds text and the rule does
    // run.
    QTest::keyClick(w.UpdateVal, Qt::Key_Escape);
    QCOMPARE(int(w.UpdateRate), 42);
}

void PanelStartupTest::updateSwitchIsStored()
{
    PanelFixture f;
    // Starts from the state that is not the default, so the 0 found at the end must have been
    // written by the click.
    f.store("Enabled", "1");
    auto &w = f.start();
    QVERIFY(w.UpdateEnable->isChecked());
    QTest::mouseClick(w.UpdateEnable, Qt::LeftButton);
    QVERIFY(!w.UpdateEnable->isChecked());
    QCOMPARE(f.stored("Enabled"), QStringLiteral("0"));
}

void PanelStartupTest::pickingAPortReopensAndStoresIt()
{
    PanelFixture f;
    auto &w = f.start();
    // Start-up has already sent one request. Counting from here leaves just the writes that the
    // picks cause.
    const auto writesBefore = f.link.writes.size();
    // Picking the port that is already open is not ignored: it is closed and opened again, which
    // gives the user a way to restart the line.
    emit w.CommSel->activated(0); // the open port again
    QCOMPARE(f.link.closeCount, 1);
    // The extra brackets are needed because QCOMPARE is a macro: a comma inside braces alone would
    // split the list into two arguments.
    QCOMPARE(f.link.opened, (QList<int>{1, 1}));
    w.CommSel->setCurrentIndex(6);
    emit w.CommSel->activated(6);
    QCOMPARE(f.link.opened, (QList<int>{1, 1, 7}));
    QCOMPARE(f.stored("Orlixcomm"), QStringLiteral("7"));
    // Each pick that opens asks the clock on it for its settings, once.
    const QByteArray request = test::bytes({0x01, 0xFA, 0x85});
    QCOMPARE(f.link.writes.mid(writesBefore), (QList<QByteArray>{request, request}));
    QCOMPARE(f.warnings.texts, QStringList());
}

void PanelStartupTest::pickingAPortThatFailsKeepsTheStoredOne()
{
    PanelFixture f;
    auto &w = f.start();
    const auto writesBefore = f.link.writes.size();
    // Set after start(), so that Com1 opens normally and only the later pick of Com5 fails.
    f.link.unopenable = {5};
    w.CommSel->setCurrentIndex(4);
    emit w.CommSel->activated(4);
    QCOMPARE(f.warnings.texts.size(), 1);
    QVERIFY(f.warnings.texts[0].startsWith(QStringLiteral("Com5 (")));
    QCOMPARE(w.PortError, 1);
    // The old port was given up for the attempt and is not opened again after the failure. The
    // store still names Com1, so the next start goes back to it.
    QVERIFY(!f.link.isOpen());
    QCOMPARE(f.stored("Orlixcomm"), QStringLiteral("1"));
    // Nothing to ask on a port that did not open, and no second box for trying.
    QCOMPARE(f.link.writes.size(), writesBefore);
}

// Follows one loss from start to end: the line drops, a retry fails quietly, a later retry
// succeeds, and the panel reads the clock again without the user doing anything.
void PanelStartupTest::lostLineWarnsOnceAndReconnects()
{
    PanelFixture f;
    auto &w = f.start();
    const qsizetype writesBefore = f.link.writes.size();
    // Has to come before loseLine(), so that a retry finds the port still gone.
    f.link.unopenable = {1};
    f.link.loseLine(QStringLiteral("Input/output error"));
    // No box to click: the status line and the warning mark carry it, and the port is tried
    // again by itself.
    QVERIFY(f.warnings.texts.isEmpty());
    QVERIFY2(w.StatusLine->text().endsWith(
                 QStringLiteral("Com1 (/dev/fake1): Input/output error; trying again every 2 s")),
             qPrintable(w.StatusLine->text()));
    QVERIFY(!w.WarningMark->isHidden());
    QVERIFY(w.lineIntake().session().reopenTimer()->isActive());
    // Bytes arriving after the loss are not read.
    f.link.inject(test::timeFrame(5, 9, 3, 25, 14, 7, 8));
    QCOMPARE(w.rx().TimeFlag, 0);

    // Still gone: nothing more is said.
    w.lineIntake().session().retry();
    QVERIFY(!f.link.isOpen());
    QVERIFY(f.warnings.texts.isEmpty());

    // Back: reopened and said, with nobody at the panel; the settings it never read are asked.
    f.link.unopenable.clear();
    w.lineIntake().session().retry();
    QVERIFY(f.link.isOpen());
    QVERIFY(!w.lineIntake().session().reopenTimer()->isActive());
    // One discard for the open at start-up and one for the reopening. The retry that failed adds
    // none.
    QCOMPARE(f.link.discardCount, 2);
    // Just one request since the loss, although two retries were made: it is sent after the open
    // that works.
    QCOMPARE(f.link.writes.mid(writesBefore), (QList<QByteArray>{test::bytes({0x01, 0xFA, 0x85})}));
    QCOMPARE(f.stored("Orlixcomm"), QStringLiteral("1"));
    QVERIFY(f.warnings.texts.isEmpty());
    f.link.inject(test::timeFrame(5, 9, 3, 25, 14, 7, 8));
    QCOMPARE(w.rx().TimeFlag, 1);
    // Shows the received time at once, without waiting for the window's timer. Of the frame's
    // values 5 is the seconds, 14 and 7 are the hour and the minute, and 9, 3 and 25 make up the
    // date.
    w.tick();
    QCOMPARE(w.Timedis->text(), QStringLiteral("03-09-2025     14:07:05"));
}

void PanelStartupTest::pickDuringALossWins()
{
    // The user's own pick of another port wins over the lost one's return.
    PanelFixture f;
    auto &w = f.start();
    f.link.unopenable = {1};
    f.link.loseLine(QStringLiteral("Input/output error"));
    w.CommSel->setCurrentIndex(1);
    emit w.CommSel->activated(1);
    QCOMPARE(f.link.opened.last(), 2);
    // The pick opened a port, so the wait for the lost one has to end with it.
    QVERIFY(!w.lineIntake().session().reopenTimer()->isActive());
    // Com1 could be opened again from here on. Without this a retry would fail anyway, and the
    // test could not tell whether the pick had really cancelled it.
    f.link.unopenable.clear();
    w.lineIntake().session().retry();
    QCOMPARE(f.link.opened.last(), 2);
    QCOMPARE(f.stored("Orlixcomm"), QStringLiteral("2"));
}

// The toggle changes the window's width and the visibility of Frame3 together. isHidden() is used
// because it tells whether the widget itself was hidden, whether or not its window is on screen.
void PanelStartupTest::toolsToggleWidensAndNarrows()
{
    PanelFixture f;
    auto &w = f.start();
    QVERIFY(w.Frame3->isHidden());
    QTest::mouseClick(w.ToolButton, Qt::LeftButton);
    QCOMPARE(w.width(), 818);
    QCOMPARE(int(w.ToolsToggle), 1);
    QVERIFY(!w.Frame3->isHidden());
    QTest::mouseClick(w.ToolButton, Qt::LeftButton);
    QCOMPARE(w.width(), 494);
    QCOMPARE(int(w.ToolsToggle), 0);
    QVERIFY(w.Frame3->isHidden());
    QVERIFY(!w.Frame5->isHidden()); // only the width keeps the GNSS frame out of sight
}

void PanelStartupTest::aStoreThatCannotBeWrittenSaysWhatToDo()
{
    // A regular file where the folder should be: no save can work, whoever runs the test.
    PanelFixture f;
    touch(f.dir.filePath("blocker"));
    const QString file = f.dir.filePath("blocker/HV7PANEL.conf");
    // The fixture's store is replaced before start(), so the first save of the run, that of the
    // port, already fails.
    f.prefs = std::make_unique<prefs::Preferences>(file);
    auto &w = f.start();
    QCOMPARE(f.warnings.texts.size(), 1); // the port could not be stored
    w.UpdateVal->setText(QStringLiteral("30"));
    QCOMPARE(f.warnings.texts.size(), 1); // one box a run
    const QStringList lines = f.warnings.texts[0].split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 2);
    // Only the start is compared. The reason after the colon is left open.
    QVERIFY2(lines[0].startsWith(QStringLiteral("Could not save preferences to %1: ").arg(file)),
             qPrintable(lines[0]));
    QCOMPARE(lines[1], QStringLiteral("Check that the folder exists and can be written, then "
                                      "change a setting again to store them all."));
}

// Checks what closing stores, first after a choice and then in a second fixture where nothing was
// picked.
void PanelStartupTest::shutdownStoresThePickers()
{
    PanelFixture f;
    const QString folder = f.dir.filePath("dst");
    QDir().mkpath(folder);
    touch(folder + "/a.txt");
    touch(folder + "/b.txt");
    auto &w = f.start();
    QVERIFY(w.Dir1->setPath(folder).ok()); // the folder reaction selects the first file
    QCOMPARE(w.File1->selectedRow(), 0);
    // Moves off row 0, which the folder change had selected by itself, so the stored 1 can only
    // come from this choice.
    QVERIFY(w.File1->selectRow(1).ok());
    w.close();
    QCOMPARE(f.stored("Directory"), QDir::cleanPath(folder));
    QCOMPARE(f.stored("Drive"), w.Drive1->drive());
    QCOMPARE(f.stored("FileIndex"), QStringLiteral("1"));
    QVERIFY(!f.link.isOpen());

    PanelFixture empty;
    auto &w2 = empty.start();
    w2.close();
    // No selection is stored as -1. That is a valid stored index, so the next start takes it
    // without a box.
    QCOMPARE(empty.stored("FileIndex"), QStringLiteral("-1"));
}

void PanelStartupTest::aRunThatChangesNothingWritesNothing()
{
    PanelFixture f;
    // Cleaned here because the panel stores the folder in that form; any other spelling of it
    // would count as a change and cause a write.
    const QString folder = QDir::cleanPath(f.dir.filePath("dst"));
    QDir().mkpath(folder);
    // All six keys already hold what the panel itself would store. A key left out would be written
    // as a default and the file saved again.
    f.store("Orlixcomm", "1");
    f.store("Enabled", "0");
    f.store("UpdatePeriod", "10");
    f.store("Drive", "/");
    f.store("Directory", folder);
    f.store("FileIndex", "-1");
    // Any rewrite of the file drops this line.
    const QByteArray mark = "; written by an earlier run\n";
    QFile file(f.prefsFile());
    QVERIFY(file.open(QIODevice::Append));
    file.write(mark);
    // Flushes the marker to disk before the panel reads the file, and frees the object to be
    // opened for reading at the end.
    file.close();

    auto &w = f.start();
    QCOMPARE(f.warnings.texts, QStringList());
    QCOMPARE(w.Dir1->path(), folder);
    w.close();

    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY2(file.readAll().endsWith(mark), "the preferences file was written");
}

// Uses create() and not start(), as it looks only at what the window declares: lists, limits,
// captions and geometry.
void PanelStartupTest::windowDeclaresItsControls()
{
    PanelFixture f;
    auto &w = f.create();
    QCOMPARE(w.CommSel->count(), 50);
    QCOMPARE(w.CommSel->itemText(49), QStringLiteral("Com50"));
    QCOMPARE(w.CommSel->itemData(49).toInt(), 50);

    // The zone table: 49 rows, distinct codes, the examples that travel on the wire.
    QCOMPARE(w.TimeZone->count(), 49);
    // A set keeps equal codes once, so its size falls below 49 if two zones share a code. Such a
    // pair could not be told apart when a code is turned back into a row.
    QSet<int> codes;
    for (int i = 0; i < 49; ++i)
        codes.insert(w.TimeZone->itemData(i).toInt());
    QCOMPARE(codes.size(), 49);
    // The code is stored with the row and is not worked out from the text. Offsets that differ
    // only in sign lie 0x10 apart here: -5.5 is 0x25 and +5.5 is 0x35, -12 is 0x0C and +12 is
    // 0x1C.
    const struct
    {
        int row;
        const char *text;
        int code;
    } zones[] = {{0, "-12", 0x0C},
                 {13, "-5.5", 0x25},
                 {14, "-5        (Eastern)", 5},
                 {23, "-0.5", 0x20},
                 {24, "0         (UTC)", 0},
                 {25, "+0.5", 0x30},
                 {35, "+5.5", 0x35},
                 {43, "+9.5    (C. Australia)", 0x39},
                 {48, "+12", 0x1C}};
    for (const auto &z : zones) {
        QCOMPARE(w.TimeZone->itemText(z.row), QString::fromLatin1(z.text));
        QCOMPARE(w.TimeZone->itemData(z.row).toInt(), z.code);
    }

    // Row 10 is offset 0 and row 20 is +10, so the row is the offset plus 10.
    QCOMPARE(w.SecOffset->count(), 21);
    QCOMPARE(w.SecOffset->itemText(10), QStringLiteral("0"));
    QCOMPARE(w.SecOffset->itemText(20), QStringLiteral("+10"));
    // This list runs downwards, the other way from the seconds: the three rows checked fit 490
    // less ten times the row, so row 0 is +490, row 49 is 0 and row 98 is -490.
    QCOMPARE(w.MilliOffset->count(), 99);
    QCOMPARE(w.MilliOffset->itemText(0), QStringLiteral("+490"));
    QCOMPARE(w.MilliOffset->itemText(49), QStringLiteral("0"));
    QCOMPARE(w.MilliOffset->itemText(98), QStringLiteral("-490"));
    // Two boxes are taken as samples, one for minutes and one for seconds. Rows 0 to 59 can be
    // real values, and the four rows after them show a dash.
    for (auto *relay : {w.RlyMin[0], w.RlySec[3]}) {
        QCOMPARE(relay->count(), 64);
        QCOMPARE(relay->itemText(59), QStringLiteral("59"));
        for (int r = 60; r < 64; ++r)
            QCOMPARE(relay->itemText(r), QStringLiteral("-"));
    }
    QCOMPARE(w.GnssTimeMode->itemText(0), QStringLiteral("GNSS Time Mode:"));
    QCOMPARE(w.SMPTEWin->itemText(7), QStringLiteral("12 FRAMES"));

    QCOMPARE(w.Settime->maxLength(), 6);
    QCOMPARE(w.Setdate->maxLength(), 6);
    QCOMPARE(w.SRT->maxLength(), 6);
    QCOMPARE(w.SendButton->text(), QStringLiteral("SEND SETTINGS"));
    QCOMPARE(w.Frame5->title(), QStringLiteral("GNSS (M8T Receiver Only)"));
    QCOMPARE(w.Frame1->geometry(), QRect(16, 216, 457, 489));
    QVERIFY(!(w.windowFlags() & Qt::WindowMaximizeButtonHint));
    QCOMPARE(w.Timer1->interval(), 10);
}

void PanelStartupTest::tabOrderStartsAtThePortList()
{
    PanelFixture f;
    auto &w = f.start();
    QCOMPARE(w.focusWidget(), w.CommSel);
    QStringList expected{"CommSel",     "UpdateEnable", "UpdateVal", "Settime",     "SendTime",
                         "Setdate",     "SendDate",     "TimeZone",  "DSTMode",     "SecOffset",
                         "MilliOffset", "OrlixMode",    "KR1Mode",   "DisplayMode", "SMPTEMode",
                         "SMPTEDate",   "SMPTEWin",     "ResyncEN",  "SRT",         "ResyncNow",
                         "SyncPol",     "AdvHour",      "RetHour",   "Adv5",        "Ret5"};
    // Minute and second alternate, so Tab goes through one relay's pair before the next: RlyMin_0,
    // RlySec_0, RlyMin_1 and so on.
    for (int i = 0; i < 4; ++i)
        expected << QStringLiteral("RlyMin_%1").arg(i) << QStringLiteral("RlySec_%1").arg(i);
    expected << "SendButton"
             << "ReRead"
             << "DefaultSet"
             << "ToolButton"
             << "Drive1"
             << "Dir1"
             << "File1"
             << "SendDST"
             << "GPSCheck"
             << "GLOCheck"
             << "GALCheck"
             << "BEICheck"
             << "QZSCheck"
             << "SBASCheck"
             << "GnssSatSend"
             << "GnssTimeMode"
             << "GnssModeSend"
             << "GnssFlashSend"
             << "IniGPS";
    QStringList chain;
    QWidget *at = w.CommSel;
    // The focus chain is a ring that leads back to its start. The condition comes last because the
    // walk begins on the widget that also ends it; the count is a second stop once as many names
    // are gathered as expected.
    do {
        // Keeps named widgets that Tab can reach. Unnamed children and the helpers that Qt names
        // with "qt_" are in the same ring but are not controls of the panel.
        if (at->focusPolicy() & Qt::TabFocus && !at->objectName().isEmpty() &&
            !at->objectName().startsWith(QLatin1String("qt_")))
            chain << at->objectName();
        at = at->nextInFocusChain();
    } while (at != w.CommSel && chain.size() < expected.size());
    QCOMPARE(chain, expected);
}

void PanelStartupTest::captionsFitTheirControls()
{
    // A caption wider than its control is clipped on screen.
    PanelFixture f;
    auto &w = f.create();
    // Misfits are collected and not checked one at a time, so a single failure names each caption
    // that is too wide.
    QStringList clipped;
    for (auto *b : w.findChildren<QAbstractButton *>()) {
        // Push buttons ask for a minimum width beyond their caption; only the caption counts.
        const int needs = qobject_cast<QPushButton *>(b)
                              ? b->fontMetrics().horizontalAdvance(b->text()) + 8
                              : b->sizeHint().width();
        if (needs > b->width())
            clipped << b->objectName() +
                           QStringLiteral(" needs %1, has %2").arg(needs).arg(b->width());
    }
    for (auto *l : w.findChildren<QLabel *>()) {
        if (!l->text().isEmpty() && l->fontMetrics().horizontalAdvance(l->text()) > l->width())
            clipped << l->objectName();
    }
    for (auto *c : w.findChildren<QComboBox *>()) {
        // Each entry is measured and not just the current one, as the user may choose any of them.
        // 24 pixels are added to the text width, and Drive1 is exempt.
        for (int i = 0; i < c->count(); ++i)
            if (c->fontMetrics().horizontalAdvance(c->itemText(i)) + 24 > c->width() &&
                c != w.Drive1)
                clipped << c->objectName() + QLatin1Char(':') + c->itemText(i);
    }
    QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QStringLiteral(", "))));
}

QTEST_MAIN(PanelStartupTest)
#include "test_panel_startup.moc"
