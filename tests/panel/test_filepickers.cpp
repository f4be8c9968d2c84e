// SPDX-License-Identifier: MIT
#include "panel/filepickers.h"
#include "panelfixture.h"

#include <QDir>
#include <QFile>
#include <QImage>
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

// The DST file's folder list as a keyboard user meets it.
class FilePickersTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void typeAheadFindsAFolderByItsName_data();
    void typeAheadFindsAFolderByItsName();
    void foldersAreIndentedByTheView();
    void openingTheOpenFolderReadsItAgain();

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

// Enter on the open folder reads it again: a file saved meanwhile shows, and a new subfolder.
void FilePickersTest::openingTheOpenFolderReadsItAgain()
{
    QVERIFY(makeFile(m_open + QStringLiteral("/a.txt")));
    PanelFixture f;
    panel::Hv7Panel &w = f.start();
    QVERIFY(w.Dir1->setPath(m_open).ok());
    QCOMPARE(rows(*w.File1), QStringList{"a.txt"});

    QVERIFY(makeFile(m_open + QStringLiteral("/b.txt")));
    QVERIFY(QDir().mkpath(m_open + QStringLiteral("/delta")));
    QCOMPARE(rows(*w.File1), QStringList{"a.txt"}); // nothing is read on its own

    QCOMPARE(w.Dir1->currentItem()->text(), QStringLiteral("inner"));
    QTest::keyClick(w.Dir1, Qt::Key_Return);
    QCOMPARE(w.Dir1->path(), QDir::cleanPath(m_open));
    QCOMPARE(rows(*w.File1), (QStringList{"a.txt", "b.txt"}));
    QCOMPARE(w.File1->selectedRow(), 0);
    QVERIFY(rows(*w.Dir1).contains(QStringLiteral("delta")));
    QCOMPARE(w.Dir1->currentItem()->text(), QStringLiteral("inner"));
}

QTEST_MAIN(FilePickersTest)
#include "test_filepickers.moc"
