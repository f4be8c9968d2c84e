// SPDX-License-Identifier: MIT
#include "common/profile.h"
#include "common/profilelock.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace hv;

// Which names make a profile, and the lock that keeps one panel per profile.
class TestProfile : public QObject
{
    Q_OBJECT
private slots:
    void names_data();
    void names();
    void secondPanelOnAProfileIsRefusedNamingTheFirst();
    void lockLeftByAnEndedPanelIsTakenOver();
    void lockThatCannotBeMadeIsNoRefusal();
};

void TestProfile::names_data()
{
    QTest::addColumn<QString>("name");
    // Looked at only in rows without a refusal. The default profile has an empty suffix as well,
    // so it is the refusal column that decides which kind a row is.
    QTest::addColumn<QString>("suffix");  // empty when refused
    QTest::addColumn<QString>("refusal"); // a part of the refusal

    QTest::newRow("none: the default profile") << ""
                                               << ""
                                               << "";
    QTest::newRow("one letter") << "A"
                                << "-A"
                                << "";
    QTest::newRow("letters, digits, - _ .") << "studio-B_2.1"
                                            << "-studio-B_2.1"
                                            << "";
    // The longest name allowed; the row of 41 below is the first that is too long.
    QTest::newRow("40 characters") << QString(40, 'x') << "-" + QString(40, 'x') << "";
    // Windows reserves COM1 to COM9 only, so a number with two digits is an ordinary name.
    QTest::newRow("COM10 is no device") << "COM10"
                                        << "-COM10"
                                        << "";
    QTest::newRow("41 characters") << QString(41, 'x') << ""
                                   << "longer than 40";
    QTest::newRow("slash") << "a/b"
                           << ""
                           << "holds \"/\"";
    QTest::newRow("backslash") << "a\\b"
                               << ""
                               << "holds \"\\\"";
    // The slash is what gets named here, although the name also begins with a dot.
    QTest::newRow("parent folder") << "../x"
                                   << ""
                                   << "holds \"/\"";
    QTest::newRow("two dots") << ".."
                              << ""
                              << "'.'";
    QTest::newRow("one dot") << "."
                             << ""
                             << "'.'";
    QTest::newRow("hidden") << ".a"
                            << ""
                            << "begins or ends";
    QTest::newRow("trailing dot, dropped by Windows") << "a."
                                                      << ""
                                                      << "begins or ends";
    QTest::newRow("space") << "a b"
                           << ""
                           << "holds \" \"";
    QTest::newRow("non-ASCII letter") << "Ä"
                                      << ""
                                      << "holds \"Ä\"";
    // The name is repeated with a visible escape and the character itself is given by its code, so
    // the message stays on one line.
    QTest::newRow("line break") << "a\nb"
                                << ""
                                << "\"a\\nb\" holds \"U+000a\"";
    // Only the first 40 characters are repeated, followed by the full length, so a huge argument
    // cannot flood the message.
    QTest::newRow("a long name is cut where it is repeated")
        << QString(500, 'x') << ""
        << QString(40, 'x') + QStringLiteral("\u2026 (500 characters)\" is longer than 40");
    QTest::newRow("colon, a drive or stream on Windows") << "c:x"
                                                         << ""
                                                         << "holds \":\"";
    QTest::newRow("Windows device") << "con"
                                    << ""
                                    << "device name";
    // An extension does not help: Windows looks at the part before the dot.
    QTest::newRow("Windows device with a dot") << "COM1.txt"
                                               << ""
                                               << "device name";
}

void TestProfile::names()
{
    QFETCH(QString, name);
    QFETCH(QString, suffix);
    QFETCH(QString, refusal);

    // named() and refusal() are asked separately and must agree: a profile comes with no refusal
    // text, and a refusal text with no profile.
    const auto profile = Profile::named(name);
    const QString why = Profile::refusal(name);
    if (refusal.isEmpty()) {
        QVERIFY2(why.isEmpty(), qPrintable(why));
        // Has to pass before the lines below may look into the optional.
        QVERIFY(profile);
        QCOMPARE(profile->name(), name);
        QCOMPARE(profile->isDefault(), name.isEmpty());
        QCOMPARE(profile->fileSuffix(), suffix);
    } else {
        QVERIFY(!profile);
        QVERIFY2(why.contains(refusal), qPrintable(why));
    }
}

void TestProfile::secondPanelOnAProfileIsRefusedNamingTheFirst()
{
    QTemporaryDir dir;
    // The optional is used unchecked because names() covers this very name as accepted.
    const Profile a = *Profile::named(QStringLiteral("A"));
    ProfileLock first(a, dir.path());
    QVERIFY(first.take().ok());
    // take() also succeeds when no lock could be made, as lockThatCannotBeMadeIsNoRefusal() shows.
    // The empty problem() is what proves that this lock is real.
    QCOMPARE(first.problem(), QString());
    QCOMPARE(first.file(), dir.filePath(QStringLiteral("HV7PANEL-A.lock")));
    QVERIFY(QFile::exists(first.file()));

    // A second lock object in the same process is refused too, so one process can play both
    // panels, and the process id in the refusal is the test's own.
    ProfileLock second(a, dir.path());
    const Status refused = second.take();
    QVERIFY(!refused.ok());
    const QString pid = QString::number(QCoreApplication::applicationPid());
    QVERIFY2(refused.description().startsWith(
                 QStringLiteral("Profile A is open already in process %1 (").arg(pid)),
             qPrintable(refused.description()));
    QVERIFY2(refused.description().contains(QStringLiteral("another --profile")),
             qPrintable(refused.description()));

    // Other profiles are free, the default one included, and say so in their own words.
    ProfileLock b(*Profile::named(QStringLiteral("B")), dir.path());
    QVERIFY(b.take().ok());
    // A Profile made without a name is the default one; its lock file carries no suffix.
    ProfileLock plain(Profile(), dir.path());
    QVERIFY(plain.take().ok());
    QCOMPARE(plain.file(), dir.filePath(QStringLiteral("HV7PANEL.lock")));
    ProfileLock plainAgain(Profile(), dir.path());
    const Status plainRefused = plainAgain.take();
    QVERIFY(!plainRefused.ok());
    QVERIFY2(plainRefused.description().startsWith(
                 QStringLiteral("The panel is open already in process %1").arg(pid)),
             qPrintable(plainRefused.description()));

    // Once the first lets go, the profile is free and its lock file gone.
    first.release();
    QVERIFY(!QFile::exists(first.file()));
    // The same object that was refused before may simply try again.
    QVERIFY(second.take().ok());
}

void TestProfile::lockLeftByAnEndedPanelIsTakenOver()
{
#ifdef Q_OS_WIN
    QSKIP("needs sleep(1)");
#else
    // A process id that no process has any longer.
    QProcess ended;
    // A real process supplies an id that was certainly valid; an invented number might belong to
    // something that is running.
    ended.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    QVERIFY(ended.waitForStarted());
    // Read while the process runs, as QProcess gives 0 afterwards.
    const qint64 pid = ended.processId();
    ended.kill();
    // Not only for the timing: a killed child keeps its id until its parent has waited for it, and
    // the lock would still look as if its owner were alive.
    QVERIFY(ended.waitForFinished());

    QTemporaryDir dir;
    const Profile a = *Profile::named(QStringLiteral("A"));
    QFile left(dir.filePath(QStringLiteral("HV7PANEL-A.lock")));
    QVERIFY(left.open(QIODevice::WriteOnly));
    // Three lines: process id, program name and host name. The host has to be this machine,
    // because a process id tells nothing about a process on another one.
    left.write(QByteArray::number(pid) + "\nhoravane3\n" + QSysInfo::machineHostName().toUtf8() +
               '\n');
    // Closed so that the content has reached the file before take() reads it.
    left.close();

    ProfileLock lock(a, dir.path());
    const Status taken = lock.take();
    QVERIFY2(taken.ok(), qPrintable(taken.description()));
#endif
}

void TestProfile::lockThatCannotBeMadeIsNoRefusal()
{
    // No folder can be made under a file, whoever runs the test.
    QTemporaryDir dir;
    QFile plain(dir.filePath(QStringLiteral("plain")));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    // The lock's folder would have to lie under a plain file, which no file system allows, not
    // even for root.
    ProfileLock lock(Profile(), plain.fileName() + QStringLiteral("/HV7PANEL"));
    // A panel must still start when its lock cannot be made, so take() succeeds and the warning is
    // found in problem() alone.
    QVERIFY(lock.take().ok());
    QVERIFY2(lock.problem().contains(QStringLiteral("a second panel on this profile would go "
                                                    "unnoticed")),
             qPrintable(lock.problem()));
}

// The test needs a QCoreApplication for its process id and for QProcess, but no display.
QTEST_GUILESS_MAIN(TestProfile)
#include "test_profile.moc"
