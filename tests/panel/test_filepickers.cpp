// SPDX-License-Identifier: MIT
#include "panel/filepickers.h"
#include "panelfixture.h"

#include <QDir>
#include <QFile>
#include <QFileSystemWatcher>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace hv;
using hv::test::PanelFixture;

namespace {

bool makeFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly);
}

QStringList rows(const QListWidget &list)
{
    QStringList texts;
    for (int i = 0; i < list.count(); ++i)
        texts << list.item(i)->text();
    return texts;
}

} // namespace

// The DST file's folder and file lists as a user meets them.
class FilePickersTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void typeAheadFindsAFolderByItsName_data();
    void typeAheadFindsAFolderByItsName();
    void foldersAreIndentedByTheView();
    void openingTheOpenFolderReadsItAgain();
    void fileListFollowsTheFolder_data();
    void fileListFollowsTheFolder();
    void pickedFileSavedThroughAGap();
    void hiddenListCatchesUpWhenShown();
    void fileListSaysWhatItLists();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_open; // <temp>/outer/inner, with subfolders alpha, beta and Gamma
};

void FilePickersTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_open = m_dir->filePath(QStringLiteral("outer/inner"));
    for (const char *sub : {"alpha", "beta", "Gamma"})
        QVERIFY(QDir().mkpath(m_open + QLatin1Char('/') + QLatin1String(sub)));
}

void FilePickersTest::typeAheadFindsAFolderByItsName_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("found");
    QTest::newRow("subfolder") << "be"
                               << "beta";
    QTest::newRow("letter case ignored") << "gam"
                                         << "Gamma";
    QTest::newRow("enclosing folder") << "out"
                                      << "outer";
}

void FilePickersTest::typeAheadFindsAFolderByItsName()
{
    QFETCH(QString, typed);
    QFETCH(QString, found);
    panel::FolderList list;
    QVERIFY(list.setPath(m_open).ok());
    QTest::keyClicks(&list, typed);
    QVERIFY(list.currentItem());
    QCOMPARE(list.currentItem()->text(), found);
}

// Each row holds the folder's bare name; the view draws it further right the deeper it lies.
void FilePickersTest::foldersAreIndentedByTheView()
{
    panel::FolderList list;
    list.resize(400, 600);
    QVERIFY(list.setPath(m_open).ok());
    const QStringList names = rows(list);
    const int open = list.currentRow();
    QCOMPARE(names.mid(open - 1), (QStringList{"outer", "inner", "alpha", "beta", "Gamma"}));

    // Where each row's drawing starts: its leftmost pixel that is not the list's background.
    list.clearSelection();
    list.setCurrentRow(-1);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    const QImage image = list.viewport()->grab().toImage();
    const QColor background = list.palette().color(QPalette::Base);
    QList<int> starts;
    for (int row = 0; row < list.count(); ++row) {
        const QRect band = list.visualItemRect(list.item(row));
        int start = image.width();
        for (int y = band.top(); y <= band.bottom() && y < image.height(); ++y)
            for (int x = 0; x < start; ++x)
                if (image.pixelColor(x, y) != background)
                    start = x;
        starts << start;
    }
    // Down the enclosing folders to the open one, each further in; its subfolders one step in.
    for (int row = 1; row <= open + 1; ++row)
        QVERIFY2(starts[row] > starts[row - 1], qPrintable(QStringLiteral("row %1: %2 after %3")
                                                               .arg(row)
                                                               .arg(starts[row])
                                                               .arg(starts[row - 1])));
    QVERIFY(std::abs(starts.last() - starts[open + 1]) <= 2);
}

// Enter on the open folder reads it again: a new subfolder shows, and a file saved meanwhile.
void FilePickersTest::openingTheOpenFolderReadsItAgain()
{
    QVERIFY(makeFile(m_open + QStringLiteral("/a.txt")));
    PanelFixture f;
    panel::Hv7Panel &w = f.start();
    QVERIFY(w.Dir1->setPath(m_open).ok());
    QCOMPARE(rows(*w.File1), QStringList{"a.txt"});

    QVERIFY(makeFile(m_open + QStringLiteral("/b.txt")));
    QVERIFY(QDir().mkpath(m_open + QStringLiteral("/delta")));

    QCOMPARE(w.Dir1->currentItem()->text(), QStringLiteral("inner"));
    QTest::keyClick(w.Dir1, Qt::Key_Return);
    QCOMPARE(w.Dir1->path(), QDir::cleanPath(m_open));
    QCOMPARE(rows(*w.File1), (QStringList{"a.txt", "b.txt"}));
    QCOMPARE(w.File1->selectedRow(), 0);
    QVERIFY(rows(*w.Dir1).contains(QStringLiteral("delta")));
    QCOMPARE(w.Dir1->currentItem()->text(), QStringLiteral("inner"));
}

void FilePickersTest::fileListFollowsTheFolder_data()
{
    QTest::addColumn<QStringList>("files"); // in the folder when it is opened
    QTest::addColumn<QString>("picked");    // empty: none
    QTest::addColumn<QStringList>("added");
    QTest::addColumn<QStringList>("removed");
    QTest::addColumn<QStringList>("listed"); // afterwards
    QTest::addColumn<QString>("pickedAfter");

    const QStringList none;
    QTest::newRow("added before the picked file")
        << QStringList{"b.txt"} << "b.txt" << QStringList{"a.txt"} << none
        << QStringList{"a.txt", "b.txt"} << "b.txt";
    QTest::newRow("added to an empty folder, nothing picked")
        << none << QString() << QStringList{"rules.txt"} << none << QStringList{"rules.txt"}
        << QString();
    QTest::newRow("only .txt files, letter case ignored")
        << QStringList{"a.txt"} << "a.txt" << QStringList{"C.TXT", "notes.md", "b.txt~"} << none
        << QStringList{"a.txt", "C.TXT"} << "a.txt";
    QTest::newRow("another file removed")
        << QStringList{"a.txt", "b.txt"} << "b.txt" << none << QStringList{"a.txt"}
        << QStringList{"b.txt"} << "b.txt";
    QTest::newRow("the picked file removed: none picked")
        << QStringList{"a.txt", "b.txt"} << "a.txt" << none << QStringList{"a.txt"}
        << QStringList{"b.txt"} << QString();
    QTest::newRow("the picked file saved anew")
        << QStringList{"a.txt", "rules.txt"} << "rules.txt" << QStringList{"rules.txt"}
        << QStringList{"rules.txt"} << QStringList{"a.txt", "rules.txt"} << "rules.txt";
}

// Files saved into or removed from the open folder show at once, told by the file system.
void FilePickersTest::fileListFollowsTheFolder()
{
    QFETCH(QStringList, files);
    QFETCH(QString, picked);
    QFETCH(QStringList, added);
    QFETCH(QStringList, removed);
    QFETCH(QStringList, listed);
    QFETCH(QString, pickedAfter);

    const QString folder = m_dir->filePath(QStringLiteral("dst"));
    QVERIFY(QDir().mkpath(folder));
    for (const QString &name : files)
        QVERIFY(makeFile(folder + QLatin1Char('/') + name));
    panel::FileList list;
    list.show(); // a list follows its folder while it is shown
    QVERIFY(list.setPath(folder).ok());
    QVERIFY(list.selectRow(int(files.indexOf(picked))).ok());
    QCOMPARE(list.selectedName(), picked);

    QSignalSpy followed(&list, &panel::FileList::followed);
    for (const QString &name : removed)
        QVERIFY(QFile::remove(folder + QLatin1Char('/') + name));
    for (const QString &name : added)
        QVERIFY(makeFile(folder + QLatin1Char('/') + name));
    QTRY_VERIFY(followed.count() > 0);
    QCOMPARE(rows(list), listed);
    QCOMPARE(list.selectedName(), pickedAfter);
}

// An editor that saves by removing the file and writing it anew: none picked while it is gone,
// picked again when it is back.
void FilePickersTest::pickedFileSavedThroughAGap()
{
    const QString folder = m_dir->filePath(QStringLiteral("dst"));
    QVERIFY(QDir().mkpath(folder));
    for (const char *name : {"a.txt", "rules.txt"})
        QVERIFY(makeFile(folder + QLatin1Char('/') + QLatin1String(name)));
    panel::FileList list;
    list.show();
    QVERIFY(list.setPath(folder).ok());
    QVERIFY(list.selectRow(1).ok());
    QSignalSpy followed(&list, &panel::FileList::followed);

    QVERIFY(QFile::remove(folder + QStringLiteral("/rules.txt")));
    QTRY_VERIFY(followed.count() > 0);
    QCOMPARE(rows(list), QStringList{"a.txt"});
    QCOMPARE(list.selectedRow(), -1);

    followed.clear();
    QVERIFY(makeFile(folder + QStringLiteral("/rules.txt")));
    QTRY_VERIFY(followed.count() > 0);
    QCOMPARE(list.selectedName(), QStringLiteral("rules.txt"));

    // A pick the user takes back is not brought back.
    QVERIFY(list.selectRow(-1).ok());
    followed.clear();
    QVERIFY(makeFile(folder + QStringLiteral("/b.txt")));
    QTRY_VERIFY(followed.count() > 0);
    QCOMPARE(list.selectedRow(), -1);
}

// A hidden list (the tools column closed) watches nothing; shown, it reads what changed meanwhile.
void FilePickersTest::hiddenListCatchesUpWhenShown()
{
    const QString folder = m_dir->filePath(QStringLiteral("dst"));
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(makeFile(folder + QStringLiteral("/a.txt")));
    panel::FileList list;
    QVERIFY(list.setPath(folder).ok());
    QVERIFY(list.findChildren<QFileSystemWatcher *>().isEmpty());
    QVERIFY(makeFile(folder + QStringLiteral("/b.txt")));
    QCOMPARE(rows(list), QStringList{"a.txt"});
    list.show();
    QCOMPARE(rows(list), (QStringList{"a.txt", "b.txt"}));
    QSignalSpy followed(&list, &panel::FileList::followed);
    QVERIFY(makeFile(folder + QStringLiteral("/c.txt")));
    QTRY_VERIFY(followed.count() > 0);
    QCOMPARE(rows(list), (QStringList{"a.txt", "b.txt", "c.txt"}));
}

// The list says it lists *.txt files, on screen and to screen readers; a folder without any
// says so.
void FilePickersTest::fileListSaysWhatItLists()
{
    QVERIFY(makeFile(m_open + QStringLiteral("/a.txt")));
    PanelFixture f;
    panel::Hv7Panel &w = f.start();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.ToolButton->click();
    QVERIFY(w.Dir1->setPath(m_open).ok());
    QVERIFY(w.File1->accessibleDescription().contains(QStringLiteral("*.txt")));

    auto *hint = w.File1->findChild<QLabel *>();
    QVERIFY(hint);
    QVERIFY(hint->isVisible());
    QCOMPARE(hint->text(), QStringLiteral("Lists *.txt files only"));
    QCOMPARE(w.File1->hint(), hint->text());
    // Under the rows, inside the list's frame, the whole text shown.
    const QRect rows = w.File1->viewport()->geometry();
    QVERIFY(hint->geometry().top() > rows.bottom());
    QVERIFY(w.File1->contentsRect().contains(hint->geometry()));
    QVERIFY(hint->fontMetrics().horizontalAdvance(hint->text()) <= hint->width());
    QVERIFY(hint->fontMetrics().height() <= hint->height());

    QVERIFY(w.Dir1->setPath(m_open + QStringLiteral("/alpha")).ok());
    QCOMPARE(w.File1->count(), 0);
    QCOMPARE(hint->text(), QStringLiteral("No *.txt files in this folder"));
}

QTEST_MAIN(FilePickersTest)
#include "test_filepickers.moc"
