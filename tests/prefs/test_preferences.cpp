// SPDX-License-Identifier: MIT
#include "link/portmap.h"
#include "prefs/preferences.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#ifdef Q_OS_UNIX
#include "nonregularfile.h"

using hv::test::NonRegularFile;
#endif

using hv::prefs::Preferences;
using hv::prefs::storedNumber;

// The stored preferences: where they live, their defaults, and how stored text becomes a value.
class TestPreferences : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs the private slots as tests in the order declared here. A slot whose name ends
    // in _data is not a test itself but fills the rows for its namesake, which then runs once per
    // row.
    void preferencesAndPortsShareOneFolder_data();
    void preferencesAndPortsShareOneFolder();
    void storedNumberRule_data();
    void storedNumberRule();
    void storedPort_data();
    void storedPort();
    void nothingStoredReadsTheDefaults();
    void emptyPlaceReadsTheDefault();
    void valuesReadBackAsStored();
    void unreadableLinesAreKeptBesideTheFile_data();
    void unreadableLinesAreKeptBesideTheFile();
    void anOldCopyBesideIsReplaced();
    void notARegularFileIsNeverOpened_data();
    void notARegularFileIsNeverOpened();
    void saveFailureIsReported();
    void onlyChangesAreWritten_data();
    void onlyChangesAreWritten();
    void wallNight_data();
    void wallNight();
    void wallNightIsStoredInOneWrite();

private:
    // One temporary folder shared by the tests of this object and removed with it. Tests that
    // write here keep to a subfolder or file name of their own, so what one stores cannot turn up
    // in another; the two onlyChanges and wallNight tests that need a fresh file per row make
    // their own folder instead.
    QTemporaryDir m_root;
};

void TestPreferences::preferencesAndPortsShareOneFolder_data()
{
    QTest::addColumn<QByteArray>("xdgConfigHome"); // empty: unset
    QTest::addColumn<QString>("folder");           // "~" stands for $HOME, "@" for the temp root

    QTest::newRow("unset") << QByteArray() << "~/.config/HV7PANEL";
    QTest::newRow("absolute") << QByteArray("@/xdg") << "@/xdg/HV7PANEL";
    // The XDG rule takes only absolute paths, so a relative value must give the same folder as no
    // value at all.
    QTest::newRow("relative is ignored") << QByteArray("relative") << "~/.config/HV7PANEL";
    QTest::newRow("dot is ignored") << QByteArray("./xdg") << "~/.config/HV7PANEL";
}

// Points HOME and XDG_CONFIG_HOME into the temporary folder, asks the preferences and the port map
// where they live, puts the environment back and only then compares. Both must name the same
// HV7PANEL folder, one for its .conf file and the other for its ports subfolder.
void TestPreferences::preferencesAndPortsShareOneFolder()
{
#ifdef Q_OS_WIN
    QSKIP("XDG folders are a Unix matter; Windows keeps preferences in the registry");
#endif
    QFETCH(QByteArray, xdgConfigHome);
    QFETCH(QString, folder);

    const QByteArray home = QFile::encodeName(m_root.filePath(QStringLiteral("home")));
    const QByteArray oldHome = qgetenv("HOME");
    const QByteArray oldXdg = qgetenv("XDG_CONFIG_HOME");
    // qgetenv gives an empty array both for an unset variable and for one set to nothing, so
    // whether it was set is kept apart to restore it exactly.
    const bool hadXdg = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    qputenv("HOME", home);
    if (xdgConfigHome.isEmpty())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", xdgConfigHome.replace('@', QFile::encodeName(m_root.path())));

    const QString preferences = Preferences::forUser()->location();
    const QString ports = hv::link::defaultPortsDir();

    // The environment is restored before the first comparison because a failing QCOMPARE returns
    // at once, which would leave the changed variables to the tests that follow.
    qputenv("HOME", oldHome);
    if (hadXdg)
        qputenv("XDG_CONFIG_HOME", oldXdg);
    else
        qunsetenv("XDG_CONFIG_HOME");

    // Turns the row's short form into a real path: "~/.config/HV7PANEL" becomes the temporary
    // root, then home/.config/HV7PANEL.
    folder.replace(QLatin1Char('~'), QFile::decodeName(home));
    folder.replace(QLatin1Char('@'), m_root.path());
    QCOMPARE(preferences, folder + QStringLiteral("/HV7PANEL.conf"));
    QCOMPARE(ports, folder + QStringLiteral("/ports"));
}

void TestPreferences::storedNumberRule_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value"); // -99999: no number
    // Lies outside the accepted range of -32768 to 32767, so it cannot be mistaken for a number
    // the rule lets through.
    const int none = -99999;
    QTest::newRow("plain") << "7" << 7;
    QTest::newRow("negative") << "-1" << -1;
    QTest::newRow("blanks around") << " 12 " << 12;
    // A tie goes to the even neighbour: 2.5 lies between 2 and 3 and gives 2, while the next row's
    // 3.5 lies between 3 and 4 and gives 4. Plain rounding away from zero would give 3 for the
    // first.
    QTest::newRow("half to even, down") << "2.5" << 2;
    QTest::newRow("half to even, up") << "3.5" << 4;
    QTest::newRow("fraction rounds") << "6.7" << 7;
    QTest::newRow("largest") << "32767" << 32767;
    QTest::newRow("smallest") << "-32768" << -32768;
    QTest::newRow("one too large") << "32768" << none;
    QTest::newRow("one too small") << "-32769" << none;
    // The range holds for the rounded value: 32767.5 is a tie whose even neighbour is 32768, one
    // past the top, so there is no number. Cutting off the fraction would wrongly let it in as
    // 32767.
    QTest::newRow("rounds past the top") << "32767.5" << none;
    QTest::newRow("letters") << "COM1" << none;
    QTest::newRow("number then letters") << "1x" << none;
    QTest::newRow("empty") << "" << none;
    QTest::newRow("nan") << "nan" << none;
    QTest::newRow("NaN") << "NaN" << none;
    QTest::newRow("inf") << "inf" << none;
    QTest::newRow("-inf") << "-inf" << none;
    QTest::newRow("exponent") << "1e2" << 100;
    QTest::newRow("exponent too large") << "1e400" << none;
}

void TestPreferences::storedNumberRule()
{
    QFETCH(QString, text);
    QFETCH(int, value);
    const auto n = storedNumber(text);
    // The rows without a number are checked on the optional itself, and the message then shows the
    // number that came out unexpectedly.
    if (value == -99999)
        QVERIFY2(!n, qPrintable(QString::number(n.value_or(0))));
    else
        QCOMPARE(n.value_or(-99999), value);
}

void TestPreferences::storedPort_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("port");        // 0: none
    QTest::addColumn<QString>("problem"); // the box's text when there is no port, less its step
    QTest::newRow("first") << "1" << 1 << "";
    QTest::newRow("last") << "50" << 50 << "";
    // Rounding comes before the range check: 49.5 is a tie between 49 and 50, goes to the even 50,
    // and that is still a port.
    QTest::newRow("fraction rounds into the range") << "49.5" << 50 << "";
    QTest::newRow("above the last") << "51" << 0 << "Stored port 51 is out of range; Com1 to Com50";
    // Too large for storedNumber, which stops at 32767, yet the text must still be reported as a
    // number out of range and not as something that is no number.
    QTest::newRow("beyond 16 bits")
        << "99999" << 0 << "Stored port 99999 is out of range; Com1 to Com50";
    QTest::newRow("zero") << "0" << 0 << "Stored port 0 is out of range; Com1 to Com50";
    QTest::newRow("negative") << "-1" << 0 << "Stored port -1 is out of range; Com1 to Com50";
    // Text that is no number is quoted in the message, while a number out of range stands bare.
    QTest::newRow("nan") << "nan" << 0 << "Stored port \"nan\" is not a number; Com1 to Com50";
    QTest::newRow("inf") << "inf" << 0 << "Stored port \"inf\" is not a number; Com1 to Com50";
    QTest::newRow("a name") << "COM1" << 0 << "Stored port \"COM1\" is not a number; Com1 to Com50";
}

// Stores the row's text as raw settings text and reads it back through Preferences, so a row can
// hold text that storePort, which takes a number, could not write.
void TestPreferences::storedPort()
{
    QFETCH(QString, text);
    QFETCH(int, port);
    QFETCH(QString, problem);
    const QString file = m_root.filePath(QStringLiteral("port/HV7PANEL.conf"));
    // The unnamed QSettings is destroyed at the end of this statement and writes the file then, so
    // the Preferences made on the next line finds it. The rows share one file, each overwriting
    // the same key.
    QSettings(file, QSettings::IniFormat).setValue(QStringLiteral("Startup/Orlixcomm"), text);
    const auto stored = Preferences(file).port();
    QCOMPARE(int(stored.value.value_or(0)), port);
    QCOMPARE(stored.status.ok(), problem.isEmpty());
    // Each refusal ends with what to do about it.
    QCOMPARE(stored.status.description(),
             problem.isEmpty()
                 ? problem
                 : problem + QStringLiteral("\nPick the clock's port in the Serial "
                                            "Port list; it is stored once it opens."));
}

void TestPreferences::nothingStoredReadsTheDefaults()
{
    // Neither the file nor its folder exists. That is an ordinary first run: no read problem, and
    // saving stays possible.
    Preferences p(m_root.filePath(QStringLiteral("empty/HV7PANEL.conf")));
    QCOMPARE(p.readProblem(), QString());
    QVERIFY(p.canSave());
    // The fallbacks given to value_or here and below differ from the expected defaults, so a
    // missing value fails the test instead of passing for the default. Here an empty port would
    // give 0, not 1.
    QCOMPARE(p.port().value.value_or(0), 1);
    QCOMPARE(p.updateEnabled().value.value_or(true), false);
    QCOMPARE(p.updatePeriod(), QStringLiteral("10"));
#ifdef Q_OS_WIN
    QCOMPARE(p.drive(), QStringLiteral("C:"));
    QCOMPARE(p.directory(), QStringLiteral("C:\\"));
#else
    // Nobody keeps files in the root; the home folder is where a first run looks.
    QCOMPARE(p.drive(), QStringLiteral("/"));
    QCOMPARE(p.directory(), QDir::homePath());
#endif
    QCOMPARE(p.fileIndex().value.value_or(0), -1);
}

void TestPreferences::emptyPlaceReadsTheDefault()
{
    // An earlier version stored empty names when the stored folder was missing.
    const QString file = m_root.filePath(QStringLiteral("blank/HV7PANEL.conf"));
    {
        // The inner scope ends this object, and so writes the file, before Preferences reads it.
        // The keys are then present with empty text, which must count the same as an absent key.
        QSettings raw(file, QSettings::IniFormat);
        raw.setValue(QStringLiteral("Startup/Drive"), QString());
        raw.setValue(QStringLiteral("Startup/Directory"), QString());
    }
    Preferences p(file);
    QCOMPARE(p.drive(), Preferences::defaultDrive());
    QCOMPARE(p.directory(), Preferences::defaultDirectory());
}

// Stores through one Preferences, then checks the file twice: as raw text, since the stored form
// is itself a promise to other readers, and through a second Preferences, which can only know what
// reached the file.
void TestPreferences::valuesReadBackAsStored()
{
    const QString file = m_root.filePath(QStringLiteral("kept/HV7PANEL.conf"));
    {
        Preferences p(file);
        QVERIFY(p.storePort(7));
        QVERIFY(p.storeUpdateEnabled(true));
        QVERIFY(p.storeUpdatePeriod(25));
        // The arguments are folder, drive, row. The folder and drive differ here so that a swap
        // between storing and reading would show in the checks of drive() and directory() below.
        QVERIFY(p.storePickers(QStringLiteral("/media/usb/dst"), QStringLiteral("/media/usb"), 3));
    }
    // The text form other programs and older versions read: group Startup, decimal text.
    QSettings raw(file, QSettings::IniFormat);
    QCOMPARE(raw.value(QStringLiteral("Startup/Orlixcomm")).toString(), QStringLiteral("7"));
    QCOMPARE(raw.value(QStringLiteral("Startup/Enabled")).toString(), QStringLiteral("1"));
    QCOMPARE(raw.value(QStringLiteral("Startup/UpdatePeriod")).toString(), QStringLiteral("25"));
    QCOMPARE(raw.value(QStringLiteral("Startup/FileIndex")).toString(), QStringLiteral("3"));

    Preferences again(file);
    QCOMPARE(again.port().value.value_or(0), 7);
    QCOMPARE(again.updateEnabled().value.value_or(false), true);
    QCOMPARE(again.updatePeriod(), QStringLiteral("25"));
    QCOMPARE(again.drive(), QStringLiteral("/media/usb"));
    QCOMPARE(again.directory(), QStringLiteral("/media/usb/dst"));
    QCOMPARE(again.fileIndex().value.value_or(0), 3);
}

namespace {

// Gives a marker instead of an empty array when the file cannot be opened, so a missing copy does
// not compare equal to an empty one.
QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)");
}

// Makes the parent folder first, as opening a file for writing does not create it, and replaces
// any earlier contents. False means the file could not be opened or took fewer bytes than given.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

void TestPreferences::unreadableLinesAreKeptBesideTheFile_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("port"); // what is read from it, 1 when nothing
    QTest::addColumn<QString>("drive");
    // The port stands before the open quote and is read as 3. The quote opened in Directory runs
    // on over the line end and swallows Drive=/media, so the drive falls back to its default.
    QTest::newRow("unmatched quote takes in the lines after it")
        << QByteArray("[Startup]\nOrlixcomm=3\nDirectory=\"/media/usb\nDrive=/media\n") << 3
        << Preferences::defaultDrive();
    // Here the quote opens before the first key and takes both entries with it, so the port and
    // the drive are both the defaults.
    QTest::newRow("quote in a key") << QByteArray("[Startup]\n\"Orlixcomm=3\nDrive=/media\n") << 1
                                    << Preferences::defaultDrive();
    // Only the line without "=" is lost: the port falls back to 1, while Drive on the next line is
    // still read.
    QTest::newRow("line without a value")
        << QByteArray("[Startup]\nOrlixcomm\nDrive=/media\n") << 1 << QStringLiteral("/media");
    // The group name is still understood, so port 7 is read, but the file counts as damaged all
    // the same. No drive is stored in it, hence the default.
    QTest::newRow("group without its bracket")
        << QByteArray("[Startup\nOrlixcomm=7\n") << 7 << Preferences::defaultDrive();
}

// Opens a damaged file, checks that the original is copied aside, that what could be read is used
// and that saving still works. Then it opens the file again to see that it has become whole and
// the copy was left alone.
void TestPreferences::unreadableLinesAreKeptBesideTheFile()
{
    QFETCH(QByteArray, text);
    QFETCH(int, port);
    QFETCH(QString, drive);
    const QString file = m_root.filePath(QStringLiteral("damaged/HV7PANEL.conf"));
    // The rows share one file name, so the copy left by the row before is removed; otherwise it
    // could stand in for one this row failed to make.
    QFile::remove(file + QStringLiteral(".bad"));
    QVERIFY(writeFile(file, text));

    Preferences p(file);
    // The one arg() fills both places of %1, as QString replaces each occurrence of the
    // lowest-numbered marker.
    QCOMPARE(p.readProblem(),
             QStringLiteral("The preferences file %1 could not be read in full; the original is "
                            "kept as %1.bad and the values that could be read are used\nCheck "
                            "the panel's settings and set again any that are not as you left "
                            "them.")
                 .arg(file));
    QVERIFY(p.canSave());
    // The copy must match byte for byte, since it is the only place where the lines that could not
    // be read survive the saves below.
    QCOMPARE(contents(file + QStringLiteral(".bad")), text);
    QCOMPARE(int(p.port().value.value_or(0)), port);
    QCOMPARE(p.drive(), drive);

    // Saving works, and says so.
    QVERIFY(p.storePickers(p.directory(), p.drive(), 4));
    QVERIFY(p.storeUpdatePeriod(12));

    // The file reads whole now; the next run has nothing to say.
    Preferences again(file);
    QCOMPARE(again.readProblem(), QString());
    QCOMPARE(again.fileIndex().value.value_or(0), 4);
    QCOMPARE(again.updatePeriod(), QStringLiteral("12"));
    QCOMPARE(again.drive(), drive);
    // Still the damaged original: neither the saves nor the second opening replaced it with the
    // repaired file.
    QCOMPARE(contents(file + QStringLiteral(".bad")), text);
}

// QFile's own copy and rename refuse a target that exists, so a .bad file from an earlier damage
// is put in place first. The newer damaged text must take its place, or the message would point to
// the wrong original.
void TestPreferences::anOldCopyBesideIsReplaced()
{
    const QString file = m_root.filePath(QStringLiteral("again/HV7PANEL.conf"));
    QVERIFY(writeFile(file + QStringLiteral(".bad"), "an older copy"));
    const QByteArray text("[Startup]\nOrlixcomm=\"5\nDrive=/x\n");
    QVERIFY(writeFile(file, text));
    Preferences p(file);
    QVERIFY(!p.readProblem().isEmpty());
    QCOMPARE(contents(file + QStringLiteral(".bad")), text);
}

void TestPreferences::notARegularFileIsNeverOpened_data()
{
#ifdef Q_OS_UNIX
    QTest::addColumn<NonRegularFile::Kind>("kind");
    QTest::newRow("FIFO") << NonRegularFile::Fifo;
    QTest::newRow("link to a FIFO") << NonRegularFile::LinkToFifo;
    QTest::newRow("link to a device") << NonRegularFile::LinkToDevice;
    QTest::newRow("folder") << NonRegularFile::Folder;
#endif
}

// A path that is no regular file must be reported without being opened, and for the whole run
// nothing is saved to it, unlike a damaged regular file, for which canSave() stays true.
void TestPreferences::notARegularFileIsNeverOpened()
{
#ifdef Q_OS_UNIX
    QFETCH(NonRegularFile::Kind, kind);
    NonRegularFile file(kind, QStringLiteral("HV7PANEL.conf"));
    QVERIFY2(file.error().isEmpty(), qPrintable(file.error()));
    std::unique_ptr<Preferences> p;
    // Opening a FIFO to read normally blocks until something opens it to write, so the constructor
    // runs under a helper that tells whether it came back by itself. The pointer lives outside the
    // lambda so that the object can be examined afterwards.
    QVERIFY2(file.returnsUnaided([&] { p = std::make_unique<Preferences>(file.path()); }),
             "the preferences constructor waited on the file");
    QCOMPARE(p->readProblem(),
             QStringLiteral("The preferences file %1 is not a regular file; it is not read, the "
                            "defaults are used and nothing is saved this run\nRemove it or move "
                            "it away, then start the panel again.")
                 .arg(file.path()));
    QVERIFY(!p->canSave());
    QCOMPARE(p->port().value.value_or(0), 1);
    QCOMPARE(p->updatePeriod(), QStringLiteral("10"));
    QVERIFY(!p->storePort(4));
    QCOMPARE(p->location(), file.path());
#else
    QSKIP("needs FIFOs");
#endif
}

void TestPreferences::saveFailureIsReported()
{
    // A regular file where the folder should be: no save can work, whoever runs the test.
    const QString blocker = m_root.filePath(QStringLiteral("blocker"));
    QVERIFY(writeFile(blocker, "not a folder"));
    Preferences p(blocker + QStringLiteral("/HV7PANEL.conf"));
    // A file that cannot exist yet reads like one not stored yet, so there is nothing to report at
    // this point. The failure shows only in the result of the save.
    QCOMPARE(p.readProblem(), QString());
    QVERIFY(!p.storePort(3));
}

void TestPreferences::onlyChangesAreWritten_data()
{
    // "Pickers" stands for the three the window stores as it closes, as "folder|drive|row".
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("before"); // null: not stored yet
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("written");

    QTest::newRow("port unchanged") << "Orlixcomm"
                                    << "7"
                                    << "7" << false;
    QTest::newRow("port changed") << "Orlixcomm"
                                  << "7"
                                  << "8" << true;
    // Port 1 is what reading gives anyway, but the key is absent, so storing 1 must still write
    // it. The comparison is with what is stored, not with the value in effect.
    QTest::newRow("default not stored yet: stored") << "Orlixcomm" << QString() << "1" << true;
    // "07" reads as port 7, the same number, yet the text differs from "7" and is therefore
    // written anew.
    QTest::newRow("same number, other text: stored as the panel writes it") << "Orlixcomm"
                                                                            << "07"
                                                                            << "7" << true;
    QTest::newRow("switch unchanged") << "Enabled"
                                      << "1"
                                      << "1" << false;
    QTest::newRow("period changed") << "UpdatePeriod"
                                    << "10"
                                    << "25" << true;
    QTest::newRow("pickers, only the folder changed") << "Pickers"
                                                      << "/data|/|3"
                                                      << "/other|/|3" << true;
    QTest::newRow("pickers unchanged") << "Pickers"
                                       << "/data|/|3"
                                       << "/data|/|3" << false;
    QTest::newRow("pickers, only the row changed") << "Pickers"
                                                   << "/data|/|3"
                                                   << "/data|/|4" << true;
}

// Tells whether a save rewrote the file by appending a comment line to it: QSettings skips such a
// line when reading and leaves it out when writing. If the line is still at the end after the
// save, the file was not touched.
void TestPreferences::onlyChangesAreWritten()
{
    QFETCH(QString, key);
    QFETCH(QString, before);
    QFETCH(QString, value);
    QFETCH(bool, written);

    // In the order of the "folder|drive|row" text, because the loops below match key i with part
    // i.
    const QStringList pickerKeys{QStringLiteral("Directory"), QStringLiteral("Drive"),
                                 QStringLiteral("FileIndex")};
    QTemporaryDir here;
    const QString file = here.filePath(QStringLiteral("HV7PANEL.conf"));
    {
        QSettings raw(file, QSettings::IniFormat);
        // A key the panel does not use; it must come through every save, as the last check
        // confirms.
        raw.setValue(QStringLiteral("Startup/Other"), QStringLiteral("x"));
        if (!before.isNull() && key == QLatin1String("Pickers")) {
            const QStringList parts = before.split(QLatin1Char('|'));
            for (int i = 0; i < 3; ++i)
                raw.setValue(QStringLiteral("Startup/") + pickerKeys[i], parts[i]);
        } else if (!before.isNull()) {
            raw.setValue(QStringLiteral("Startup/") + key, before);
        }
    }
    // Any rewrite of the file drops this line.
    const QByteArray mark = "; written before\n";
    QFile f(file);
    // Appended only after the QSettings above is gone, since its write would have dropped the
    // line. Preferences is made after this, so it starts from the marked file.
    QVERIFY(f.open(QIODevice::Append));
    f.write(mark);
    f.close();

    Preferences p(file);
    bool ok = false;
    if (key == QLatin1String("Orlixcomm"))
        ok = p.storePort(value.toInt());
    else if (key == QLatin1String("Enabled"))
        ok = p.storeUpdateEnabled(value == QLatin1String("1"));
    else if (key == QLatin1String("UpdatePeriod"))
        ok = p.storeUpdatePeriod(value.toInt());
    else if (key == QLatin1String("Pickers")) {
        const QStringList parts = value.split(QLatin1Char('|'));
        ok = p.storePickers(parts[0], parts[1], parts[2].toInt());
    } else
        QFAIL(qPrintable(key));
    // True is expected for an unchanged value too: having nothing to write counts as success.
    QVERIFY(ok);

    // Looked at before another QSettings is opened on the file, so the bytes are those the save
    // left behind.
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll().endsWith(mark), !written);
    f.close();
    QSettings raw(file, QSettings::IniFormat);
    if (key == QLatin1String("Pickers")) {
        const QStringList parts = value.split(QLatin1Char('|'));
        for (int i = 0; i < 3; ++i)
            QCOMPARE(raw.value(QStringLiteral("Startup/") + pickerKeys[i]).toString(), parts[i]);
    } else {
        QCOMPARE(raw.value(QStringLiteral("Startup/") + key).toString(), value);
    }
    QCOMPARE(raw.value(QStringLiteral("Startup/Other")).toString(), QStringLiteral("x"));
}

void TestPreferences::wallNight_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("text"); // null: nothing stored
    // On a refusal the value stays empty, and the hour or level in use is named only in the
    // message.
    QTest::addColumn<int>("value");    // -1: none
    QTest::addColumn<QString>("problem");

    const QString brightness = QStringLiteral(
        "The stored wall view's night brightness \"%1\" is not a whole number from 10 to 100; the "
        "wall view is not dimmed");
    const QString begins = QStringLiteral("The stored hour the wall view's night begins \"%1\" is "
                                          "not a whole number from 0 to 23; 22 is used");
    const QString ends =
        QStringLiteral("The stored hour the wall view's night ends \"%1\" is not a "
                       "whole number from 0 to 23; 6 is used");
    // Nothing stored: not dimmed, and the night from 22:00 until 06:00 should it be.
    QTest::newRow("level, default") << "NightLevel" << QString() << 100 << "";
    QTest::newRow("from, default") << "NightFrom" << QString() << 22 << "";
    QTest::newRow("until, default") << "NightUntil" << QString() << 6 << "";
    QTest::newRow("level, dimmest") << "NightLevel"
                                    << " 10 " << 10 << "";
    QTest::newRow("level, below the dimmest") << "NightLevel"
                                              << "9" << -1 << brightness.arg("9");
    QTest::newRow("level, above full") << "NightLevel"
                                       << "101" << -1 << brightness.arg("101");
    // Unlike a stored port, where 49.5 rounds to 50, a fraction is refused here instead of being
    // rounded.
    QTest::newRow("level, a fraction") << "NightLevel"
                                       << "50.5" << -1 << brightness.arg("50.5");
    QTest::newRow("level, with a unit") << "NightLevel"
                                        << "50%" << -1 << brightness.arg("50%");
    QTest::newRow("from, midnight") << "NightFrom"
                                    << "0" << 0 << "";
    // The hours run from 0 to 23, so midnight is 0 and 24 is refused, not wrapped round.
    QTest::newRow("from, 24") << "NightFrom"
                              << "24" << -1 << begins.arg("24");
    QTest::newRow("from, a time") << "NightFrom"
                                  << "22:00" << -1 << begins.arg("22:00");
    QTest::newRow("until, last hour") << "NightUntil"
                                      << "23" << 23 << "";
    QTest::newRow("until, negative") << "NightUntil"
                                     << "-1" << -1 << ends.arg("-1");
}

// Writes the row's text under the Wall group, or leaves the file absent when the text is null,
// then reads the one setting the row names. Value and message are both checked, so a default and a
// refusal cannot be confused.
void TestPreferences::wallNight()
{
    QFETCH(QString, key);
    QFETCH(QString, text);
    QFETCH(int, value);
    QFETCH(QString, problem);
    QTemporaryDir here;
    const QString file = here.filePath(QStringLiteral("HV7PANEL.conf"));
    if (!text.isNull())
        QSettings(file, QSettings::IniFormat).setValue(QStringLiteral("Wall/") + key, text);
    const Preferences p(file);
    const auto stored = key == QLatin1String("NightLevel")  ? p.wallNightLevel()
                        : key == QLatin1String("NightFrom") ? p.wallNightFrom()
                                                            : p.wallNightUntil();
    QCOMPARE(stored.value.value_or(-1), value);
    // Each refusal says what is used instead, and then where to choose again.
    QCOMPARE(stored.status.description(),
             problem.isEmpty() ? problem
                               : problem + QStringLiteral("\nChoose the night again in the wall "
                                                          "view's menu (right click, or the Menu "
                                                          "key)."));
}

void TestPreferences::wallNightIsStoredInOneWrite()
{
    QTemporaryDir here;
    const QString file = here.filePath(QStringLiteral("HV7PANEL.conf"));
    {
        Preferences p(file);
        QVERIFY(p.storeWallNight(30, 21, 7));
    }
    Preferences again(file);
    QCOMPARE(again.wallNightLevel().value.value_or(-1), 30);
    QCOMPARE(again.wallNightFrom().value.value_or(-1), 21);
    QCOMPARE(again.wallNightUntil().value.value_or(-1), 7);
    // In a group of its own, beside Startup, as decimal text.
    QSettings raw(file, QSettings::IniFormat);
    QCOMPARE(raw.value(QStringLiteral("Wall/NightLevel")).toString(), QStringLiteral("30"));
    // Saving the night must not bring the Startup defaults into the file along with it.
    QCOMPARE(raw.childGroups(), QStringList{QStringLiteral("Wall")});

    // The same night again writes nothing: a line the store would drop on a rewrite stays.
    QFile f(file);
    QVERIFY(f.open(QIODevice::Append));
    f.write("; written before\n");
    f.close();
    // Made before the line was appended, this object still holds the three values it read, so
    // equal values give it nothing to write.
    QVERIFY(again.storeWallNight(30, 21, 7));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(f.readAll().endsWith("; written before\n"));
    f.close();
    // One of the three changed: written, and the line gone with the rewrite.
    QVERIFY(again.storeWallNight(30, 22, 7));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(!f.readAll().contains("; written before"));
    // A new Preferences reads the file itself, so the changed hour is known to have been stored
    // and not just kept in memory.
    QCOMPARE(Preferences(file).wallNightFrom().value.value_or(-1), 22);
}

// Runs under a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(TestPreferences)
#include "test_preferences.moc"
