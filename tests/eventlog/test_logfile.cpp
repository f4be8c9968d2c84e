// SPDX-License-Identifier: MIT
#include "eventlog/filelogsink.h"
#include "eventlog/logfolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace hv;
using eventlog::FileLogSink;

namespace {

// The marker keeps a file that cannot be opened apart from one that is empty.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
}

// "line 07 " and dots to 29 characters: 30 bytes in the file with its line end.
QString line(int n)
{
    // The number is padded to two digits, so every line up to 99 has the same length and the
    // rotation sums stay exact.
    return QStringLiteral("line %1 ").arg(n, 2, 10, QLatin1Char('0')).leftJustified(29, '.');
}

// Both ends are included: lines(1, 3) is the exact 90 bytes that three writes should leave.
QByteArray lines(int from, int to)
{
    QByteArray out;
    for (int n = from; n <= to; ++n)
        out += line(n).toUtf8() + '\n';
    return out;
}

} // namespace

// Where the log file lives, and how it grows, turns over and fails.
class TestLogFile : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs init and cleanup around each test, and around each row of a test that has data.
    void init();
    void cleanup();

    void stateFolder_data();
    void stateFolder();
    void fileOfEachProfile_data();
    void fileOfEachProfile();
    void rotatesAtItsSizeKeepingAFewOldFiles();
    void aLineLongerThanTheSizeIsKept();
    void folderIsMadeForTheUserAlone();
    void fileRemovedUnderTheProgramIsMadeAgain();
    void writeFailureSaysWhichFile();

private:
    // Empty optional: the variable was not set, which is different from being set to an empty
    // value.
    std::optional<QByteArray> m_savedState;
    std::optional<QTemporaryDir> m_tmp; // a fresh one for each test
};

void TestLogFile::init()
{
    m_savedState = qEnvironmentVariableIsSet("XDG_STATE_HOME")
                       ? std::optional(qgetenv("XDG_STATE_HOME"))
                       : std::nullopt;
    // Replacing the old object also deletes its folder, so no log file carries over from one test
    // to the next.
    m_tmp.emplace();
    QVERIFY(m_tmp->isValid());
}

// Runs after a failed test as well, so a value set by a stateFolder row cannot reach later tests.
void TestLogFile::cleanup()
{
    if (m_savedState)
        qputenv("XDG_STATE_HOME", *m_savedState);
    else
        qunsetenv("XDG_STATE_HOME");
}

void TestLogFile::stateFolder_data()
{
    QTest::addColumn<QString>("xdgStateHome"); // "<unset>" leaves it unset
    QTest::addColumn<QString>("folder");       // "~" stands for the home folder
    QTest::newRow("absolute") << "/srv/state"
                              << "/srv/state/horavane3";
    // The slash must not be doubled in the result.
    QTest::newRow("trailing slash") << "/srv/state/"
                                    << "/srv/state/horavane3";
    QTest::newRow("unset") << "<unset>"
                           << "~/.local/state/horavane3";
    QTest::newRow("empty") << ""
                           << "~/.local/state/horavane3";
    // A relative path would depend on the folder the program was started in, so it is treated like
    // an unset variable.
    QTest::newRow("relative is ignored") << "state"
                                         << "~/.local/state/horavane3";
    QTest::newRow("dot-relative is ignored") << "./state"
                                             << "~/.local/state/horavane3";
}

void TestLogFile::stateFolder()
{
    QFETCH(QString, xdgStateHome);
    QFETCH(QString, folder);
    if (xdgStateHome == QLatin1String("<unset>"))
        qunsetenv("XDG_STATE_HOME");
    else
        qputenv("XDG_STATE_HOME", xdgStateHome.toUtf8());
    // Filled in at run time, because the home folder differs between machines.
    folder.replace(QLatin1Char('~'), QDir::homePath());
    QCOMPARE(eventlog::stateFolder(), folder);
    QCOMPARE(eventlog::logPlace(Profile()), folder + QStringLiteral("/events.log"));
}

void TestLogFile::fileOfEachProfile_data()
{
    QTest::addColumn<QString>("profile");
    QTest::addColumn<QString>("file"); // under the folder

    QTest::newRow("none: the default file") << ""
                                            << "events.log";
    QTest::newRow("one letter") << "A"
                                << "events-A.log";
    // The ".1" belongs to the name and is not taken for a file extension; ".log" is still added
    // after it.
    QTest::newRow("letters, digits, - _ .") << "studio-B_2.1"
                                            << "events-studio-B_2.1.log";
}

void TestLogFile::fileOfEachProfile()
{
    QFETCH(QString, profile);
    QFETCH(QString, file);
    // The optional must hold a profile before it is dereferenced below; a failed check leaves the
    // test.
    const auto named = Profile::named(profile);
    QVERIFY(named);
    QCOMPARE(eventlog::logPlace(QStringLiteral("/s/horavane3"), *named), "/s/horavane3/" + file);
}

// Three 30-byte lines fill a 100-byte file; the fourth starts the next, and only two old
// files are kept.
void TestLogFile::rotatesAtItsSizeKeepingAFewOldFiles()
{
    const QString path = m_tmp->filePath(QStringLiteral("events.log"));
    FileLogSink sink(path, 100, 2);
    for (int n = 1; n <= 3; ++n)
        QVERIFY(sink.write(line(n)).ok());
    // Three lines are 90 bytes; a fourth would make 120, over the limit of 100.
    QCOMPARE(contents(path), lines(1, 3));
    QVERIFY(!QFile::exists(sink.oldPath(1)));

    for (int n = 4; n <= 10; ++n)
        QVERIFY(sink.write(line(n)).ok());
    QCOMPARE(contents(path), lines(10, 10));
    QCOMPARE(contents(sink.oldPath(1)), lines(7, 9));
    QCOMPARE(contents(sink.oldPath(2)), lines(4, 6));
    // The oldest file must be deleted, not moved on to a third name.
    QVERIFY(!QFile::exists(sink.oldPath(3)));
    QCOMPARE(sink.oldPath(2), path + QStringLiteral(".2"));
}

void TestLogFile::aLineLongerThanTheSizeIsKept()
{
    const QString path = m_tmp->filePath(QStringLiteral("events.log"));
    // "short" takes 6 of the 20 bytes, so the 51-byte line first turns the file over and then sits
    // whole in a file of its own. "next" turns it over again, which leaves three files with one
    // line each.
    FileLogSink sink(path, 20, 3);
    const QString longLine(50, 'L');
    QVERIFY(sink.write(QStringLiteral("short")).ok());
    QVERIFY(sink.write(longLine).ok());
    QVERIFY(sink.write(QStringLiteral("next")).ok());
    QCOMPARE(contents(path), QByteArray("next\n"));
    QCOMPARE(contents(sink.oldPath(1)), longLine.toUtf8() + '\n');
    QCOMPARE(contents(sink.oldPath(2)), QByteArray("short\n"));
}

void TestLogFile::folderIsMadeForTheUserAlone()
{
    // Neither folder level exists yet in the fresh temporary folder, so both have to be made for
    // the write to succeed.
    const QString folder = m_tmp->filePath(QStringLiteral("state/horavane3"));
    FileLogSink sink(folder + QStringLiteral("/events-A.log"));
    QVERIFY(sink.write(QStringLiteral("Ä first")).ok());
    QCOMPARE(contents(sink.path()), QStringLiteral("Ä first\n").toUtf8());
    // Qt also reports the current user's rights in this value, so the owner, group and other bits
    // are tested separately instead of comparing the whole.
    const QFile::Permissions p = QFile::permissions(folder);
    QVERIFY(p.testFlag(QFileDevice::ReadOwner) && p.testFlag(QFileDevice::WriteOwner) &&
            p.testFlag(QFileDevice::ExeOwner));
    QVERIFY2(!(p & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                    QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther)),
             qPrintable(QString::number(int(p), 16)));
}

// Another program of the profile may rotate the file, or the user delete it: the next line
// goes to a file at the path, not to the one that was moved.
void TestLogFile::fileRemovedUnderTheProgramIsMadeAgain()
{
    const QString path = m_tmp->filePath(QStringLiteral("events.log"));
    FileLogSink sink(path);
    QVERIFY(sink.write(QStringLiteral("one")).ok());
    // On Unix an open file handle follows a renamed file, so a sink that went on using an old
    // handle would put "two" into the moved file.
    QVERIFY(QFile::rename(path, path + QStringLiteral(".moved")));
    QVERIFY(sink.write(QStringLiteral("two")).ok());
    QCOMPARE(contents(path), QByteArray("two\n"));
    QCOMPARE(contents(path + QStringLiteral(".moved")), QByteArray("one\n"));
}

void TestLogFile::writeFailureSaysWhichFile()
{
    // The log file's place is taken by a folder.
    const QString path = m_tmp->filePath(QStringLiteral("events.log"));
    // A folder at the path stops the write even for root, whom file permissions would not hold
    // back.
    QVERIFY(QDir().mkpath(path));
    FileLogSink sink(path);
    const Status s = sink.write(QStringLiteral("one"));
    QVERIFY(!s.ok());
    // Only the path and the colon are fixed; the reason after them comes from the system and may
    // vary.
    QVERIFY2(s.description().startsWith(QDir::toNativeSeparators(path) + QStringLiteral(": ")),
             qPrintable(s.description()));
}

// Nothing here needs a window, so a core application without a display is enough.
QTEST_GUILESS_MAIN(TestLogFile)
#include "test_logfile.moc"
