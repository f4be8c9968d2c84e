// SPDX-License-Identifier: MIT
#include "config/dstfile.h"
#include "wire.h"

#include <QTemporaryDir>
#include <QtTest>

#include <chrono>
#include <future>
#include <thread>

#ifdef Q_OS_LINUX
#include "nonregularfile.h"

#include <fcntl.h>
#include <unistd.h>

using hv::test::NonRegularFile;
#endif

using hv::config::InvalidFileText;
using hv::config::readDstFile;
using hv::wire::dstFileText;
using hv::wire::fromHex;
using hv::wire::hex;

namespace {

using Lines = QList<QByteArray>;

// Line i (from 1) reads i modulo 100, so every position of the upload is told apart.
Lines standardLines()
{
    Lines lines;
    for (int i = 1; i <= 101; ++i)
        lines << QByteArray::number(i % 100);
    return lines;
}

// What the standard file uploads: lines 5 to 1 as the header, lines 6 to 101 as the table.
QByteArray standardUpload()
{
    QByteArray table;
    for (int line = 6; line <= 101; ++line)
        table.append(static_cast<char>(line % 100));
    return hv::wire::dstUpload(fromHex("05 04 03 02 01"), table);
}

Lines withLine(int number, const QByteArray &text, Lines lines = standardLines())
{
    lines[number - 1] = text;
    return lines;
}

// Byte offset of line 6 (the first table value) in the upload: after the 8-byte header frame.
constexpr int FirstTableByte = 8;
// Byte offset of line 101 (the last table value): before the final code and trailer.
constexpr int LastTableByte = 113 - 4;

} // namespace

// Reading the custom DST date file: its shape, its values and where reading stops.
class TestDstFile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void headerGoesOutLastLineFirst();
    void acceptedFile_data();
    void acceptedFile();
    void lineValue_data();
    void lineValue();
    void rejectedFile_data();
    void rejectedFile();
    void fileThatCannotBeOpened();
    void noFileSelected_data();
    void noFileSelected();
    void readsNoFurtherThanLine101();
    void onlyARegularFileIsOpened_data();
    void onlyARegularFileIsOpened();
    void linkToARegularFileIsRead();

private:
    QString write(const QByteArray &content);

    QTemporaryDir m_dir;
    int m_files = 0;
};

QString TestDstFile::write(const QByteArray &content)
{
    const QString path = m_dir.filePath(QStringLiteral("dst%1.txt").arg(++m_files));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("cannot write the fixture %s", qPrintable(path));
    return path;
}

void TestDstFile::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

void TestDstFile::headerGoesOutLastLineFirst()
{
    const hv::config::DstUpload upload = readDstFile(write(dstFileText(standardLines())));
    QVERIFY2(upload.ok(), qPrintable(upload.failure));
    QCOMPARE(upload.bytes.size(), 113);
    QCOMPARE(hex(upload.bytes.left(8)), QByteArray("05 04 03 02 01 15 FA 85"));
}

void TestDstFile::acceptedFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArray>("upload");

    const QByteArray standard = standardUpload();
    QTest::newRow("101 lines, CR LF") << dstFileText(standardLines()) << standard;
    QTest::newRow("line 101 without a line end")
        << dstFileText(standardLines(), "\r\n", false) << standard;
    QTest::newRow("lone CR line ends") << dstFileText(standardLines(), "\r") << standard;
    QTest::newRow("lone CR, line 101 without a line end")
        << dstFileText(standardLines(), "\r", false) << standard;

    QByteArray mixed;
    const Lines lines = standardLines();
    for (int i = 0; i < lines.size(); ++i)
        mixed += lines[i] + (i % 2 ? "\r" : "\r\n");
    QTest::newRow("CR and CR LF mixed") << mixed << standard;

    QTest::newRow("long lines after line 101")
        << dstFileText(standardLines() << "this line is never read"
                                       << "nor this one")
        << standard;
    QTest::newRow("junk after line 101")
        << dstFileText(standardLines()) + QByteArray("\xEF\xBB\xBF\n\n-1\0\xFF", 9) << standard;

    QByteArray emptyLast = standard;
    emptyLast[LastTableByte] = 0;
    QTest::newRow("empty line 101 ended by CR")
        << dstFileText(standardLines().mid(0, 100)) + "\r" << emptyLast;
}

void TestDstFile::acceptedFile()
{
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, upload);

    const hv::config::DstUpload result = readDstFile(write(content));
    QVERIFY2(result.ok(), qPrintable(result.failure));
    QCOMPARE(hex(result.bytes), hex(upload));
}

void TestDstFile::lineValue_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("byte");

    QTest::newRow("empty line") << QByteArray("") << 0;
    QTest::newRow("'7 '") << QByteArray("7 ") << 7;
    QTest::newRow("' 7'") << QByteArray(" 7") << 7;
    QTest::newRow("tab and 7") << QByteArray("\t7") << 7;
    QTest::newRow("'ab'") << QByteArray("ab") << 0;
    QTest::newRow("'1a'") << QByteArray("1a") << 1;
    QTest::newRow("'.5' to even 0") << QByteArray(".5") << 0;
    QTest::newRow("'.6' up to 1") << QByteArray(".6") << 1;
    QTest::newRow("'7.'") << QByteArray("7.") << 7;
    QTest::newRow("'-0' is no negative") << QByteArray("-0") << 0;
    QTest::newRow("'+9'") << QByteArray("+9") << 9;
    QTest::newRow("'99'") << QByteArray("99") << 99;
    QTest::newRow("8-bit character") << QByteArray("\xE9") << 0;
}

void TestDstFile::lineValue()
{
    QFETCH(QByteArray, line);
    QFETCH(int, byte);

    // The first and the last table line, so a value read at either end of a line count shows.
    const std::initializer_list<std::pair<int, int>> places = {{6, FirstTableByte},
                                                               {101, LastTableByte}};
    for (const auto &[number, offset] : places) {
        const hv::config::DstUpload upload =
            readDstFile(write(dstFileText(withLine(number, line))));
        QVERIFY2(upload.ok(), qPrintable(upload.failure));
        QCOMPARE(int(static_cast<unsigned char>(upload.bytes.at(offset))), byte);
    }
}

void TestDstFile::rejectedFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("failure"); // <path> stands for the file's path

    const QString tooShort =
        QStringLiteral("<path>: the file ends at line %1; a DST date file needs 101 lines");
    const QString negative =
        QStringLiteral("<path>: line %1 reads %2; a DST date file value must lie in 0 to 255");

    QTest::newRow("100 lines") << dstFileText(standardLines().mid(0, 100)) << tooShort.arg(100);
    QTest::newRow("100 lines, the last without a line end")
        << dstFileText(standardLines().mid(0, 100), "\r\n", false) << tooShort.arg(100);
    QTest::newRow("100 lines, lone CR ends")
        << dstFileText(standardLines().mid(0, 100), "\r") << tooShort.arg(100);
    QTest::newRow("one empty line") << QByteArray("\r\n") << tooShort.arg(1);
    QTest::newRow("empty file") << QByteArray()
                                << "<path>: the file is empty; a DST date file needs 101 lines";
    QTest::newRow("3 characters at line 101")
        << dstFileText(withLine(101, "100")) << InvalidFileText;
    QTest::newRow("3 characters at line 1") << dstFileText(withLine(1, "123")) << InvalidFileText;
    QTest::newRow("3 blanks at line 50") << dstFileText(withLine(50, "   ")) << InvalidFileText;
    QTest::newRow("LF-only line ends") << dstFileText(standardLines(), "\n") << InvalidFileText;
    QTest::newRow("byte-order mark")
        << "\xEF\xBB\xBF" + dstFileText(standardLines()) << InvalidFileText;
    QTest::newRow("byte-order mark before an empty line 1")
        << "\xEF\xBB\xBF" + dstFileText(withLine(1, "")) << InvalidFileText;
    QTest::newRow("'-1' at line 7") << dstFileText(withLine(7, "-1")) << negative.arg(7).arg(-1);
    QTest::newRow("'-9' at line 101")
        << dstFileText(withLine(101, "-9")) << negative.arg(101).arg(-9);
    QTest::newRow("'-1' at line 2 comes before a long line 3")
        << dstFileText(withLine(3, "long", withLine(2, "-1"))) << negative.arg(2).arg(-1);
    QTest::newRow("a long line 2 comes before '-1' at line 3")
        << dstFileText(withLine(3, "-1", withLine(2, "long"))) << InvalidFileText;
    QTest::newRow("a long line before the end of a short file")
        << dstFileText(withLine(40, "long", standardLines().mid(0, 50))) << InvalidFileText;
}

void TestDstFile::rejectedFile()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, failure);

    const QString path = write(content);
    const hv::config::DstUpload upload = readDstFile(path);
    QCOMPARE(upload.failure, QString(failure).replace(QStringLiteral("<path>"), path));
    QVERIFY(!upload.ok());
    QVERIFY2(upload.bytes.isEmpty(), hex(upload.bytes).constData());
}

void TestDstFile::fileThatCannotBeOpened()
{
    // The box shows the platform's own words: compare them with what Qt says for the same path.
    const QString paths[] = {m_dir.filePath(QStringLiteral("missing.txt")), m_dir.path()};
    for (const QString &path : paths) {
        QFile probe(path);
        QVERIFY(!probe.open(QIODevice::ReadOnly));
        const hv::config::DstUpload upload = readDstFile(path);
        QCOMPARE(upload.failure, path + QStringLiteral(": ") + probe.errorString());
        QVERIFY(upload.bytes.isEmpty());
    }
}

void TestDstFile::noFileSelected_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("no path") << QString();
    QTest::newRow("a folder and no name") << m_dir.path() + QLatin1Char('/');
}

void TestDstFile::noFileSelected()
{
    QFETCH(QString, path);
    const hv::config::DstUpload upload = readDstFile(path);
    QCOMPARE(upload.failure, QStringLiteral("No DST date file is selected."));
    QVERIFY(upload.bytes.isEmpty());
}

void TestDstFile::readsNoFurtherThanLine101()
{
#ifdef Q_OS_LINUX
    // A pipe whose writing end stays open has no end: a reader that goes on past line 101
    // waits for ever. The pipe is filled beyond any read-ahead buffer so a reader that stops
    // at line 101 never waits.
    int ends[2];
    QCOMPARE(::pipe(ends), 0);
    QCOMPARE(::fcntl(ends[1], F_SETFL, O_NONBLOCK), 0);
    const QByteArray lines = dstFileText(standardLines());
    QCOMPARE(::write(ends[1], lines.constData(), size_t(lines.size())), ssize_t(lines.size()));
    const QByteArray junk(4096, 'x');
    while (::write(ends[1], junk.constData(), size_t(junk.size())) > 0) {
    }

    QFile pipe;
    QVERIFY(pipe.open(ends[0], QIODevice::ReadOnly));
    auto reading = std::async(std::launch::async, [&pipe] { return readDstFile(pipe); });
    const bool finished = reading.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    ::close(ends[1]); // lets a reader that waits for the end come back, so the test can fail
    const hv::config::DstUpload upload = reading.get();
    pipe.close();
    ::close(ends[0]);

    QVERIFY2(finished, "the reader waited for the end of the file");
    QVERIFY2(upload.ok(), qPrintable(upload.failure));
    QCOMPARE(hex(upload.bytes), hex(standardUpload()));
#else
    QSKIP("needs a Linux pipe");
#endif
}

void TestDstFile::onlyARegularFileIsOpened_data()
{
#ifdef Q_OS_LINUX
    QTest::addColumn<NonRegularFile::Kind>("kind");
    QTest::newRow("FIFO") << NonRegularFile::Fifo;
    QTest::newRow("link to a FIFO") << NonRegularFile::LinkToFifo;
    QTest::newRow("socket") << NonRegularFile::Socket;
    QTest::newRow("link to a device") << NonRegularFile::LinkToDevice;
#endif
}

void TestDstFile::onlyARegularFileIsOpened()
{
#ifdef Q_OS_LINUX
    QFETCH(NonRegularFile::Kind, kind);
    NonRegularFile file(kind, QStringLiteral("rules.txt"));
    QVERIFY2(file.error().isEmpty(), qPrintable(file.error()));
    hv::config::DstUpload upload;
    QVERIFY2(file.returnsUnaided([&] { upload = readDstFile(file.path()); }),
             "the reader waited on the file");
    QCOMPARE(upload.failure, QStringLiteral("%1 is not a regular file (it is a pipe, socket or "
                                            "device) and was not opened")
                                 .arg(file.path()));
    QVERIFY(upload.bytes.isEmpty());
#else
    QSKIP("needs FIFOs and sockets");
#endif
}

void TestDstFile::linkToARegularFileIsRead()
{
    const QString link = m_dir.filePath(QStringLiteral("linked.txt"));
    QVERIFY(QFile::link(write(dstFileText(standardLines())), link));
    const hv::config::DstUpload upload = readDstFile(link);
    QVERIFY2(upload.ok(), qPrintable(upload.failure));
    QCOMPARE(hex(upload.bytes), hex(standardUpload()));
}

QTEST_APPLESS_MAIN(TestDstFile)
#include "test_dstfile.moc"
