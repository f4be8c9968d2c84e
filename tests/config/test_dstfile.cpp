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
    // The header is given last line first, as it goes out. The whole upload has 113 bytes. From
    // the first table value at byte 8 to the last at byte 109 there are 102 bytes for 96 values,
    // so six bytes in between are not table values.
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
    void lineEndFixQuotesTheName();
    void fileThatCannotBeOpened();
    void noFileSelected_data();
    void noFileSelected();
    void readsNoFurtherThanLine101();
    void onlyARegularFileIsOpened_data();
    void onlyARegularFileIsOpened();
    void linkToARegularFileIsRead();

private:
    QString write(const QByteArray &content);

    // Shared by the tests of this class and removed with all its files when the class goes.
    QTemporaryDir m_dir;
    // Counted up before each use, so no fixture overwrites another: the first is dst1.txt, the
    // next dst2.txt.
    int m_files = 0;
};

// Returns the path of a new file. QVERIFY cannot be used in a function that returns a value, so a
// failed or short write ends the whole program through qFatal(). The file closes on return, so
// readers find the full content.
QString TestDstFile::write(const QByteArray &content)
{
    const QString path = m_dir.filePath(QStringLiteral("dst%1.txt").arg(++m_files));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("cannot write the fixture %s", qPrintable(path));
    return path;
}

// Qt Test calls this once before the other tests and runs none of them if it fails, so they can
// rely on the folder.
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
    // What a message shows of it: the header as the file holds it.
    QCOMPARE(hex(upload.headerAsInFile), QByteArray("01 02 03 04 05"));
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
    // Even indexes get CR LF and odd ones a lone CR. A reader that took the LF after a CR for a
    // line of its own would count too many lines, and one that waited for an LF would join two.
    for (int i = 0; i < lines.size(); ++i)
        mixed += lines[i] + (i % 2 ? "\r" : "\r\n");
    QTest::newRow("CR and CR LF mixed") << mixed << standard;

    // Both lines are longer than two characters and would be refused within the first 101 lines.
    QTest::newRow("long lines after line 101")
        << dstFileText(standardLines() << "this line is never read"
                                       << "nor this one")
        << standard;
    // The length is given because of the NUL inside. The junk holds a byte-order mark, bare LFs
    // and a negative number, each of which is refused when it stands in the part that is read.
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
    // Compared as hex text, so a failure shows the bytes.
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
    // The rule for typed fields holds here too: a half goes to the even neighbour, so .5 gives 0.
    QTest::newRow("'.5' to even 0") << QByteArray(".5") << 0;
    QTest::newRow("'.6' up to 1") << QByteArray(".6") << 1;
    QTest::newRow("'7.'") << QByteArray("7.") << 7;
    QTest::newRow("'-0' is no negative") << QByteArray("-0") << 0;
    QTest::newRow("'+9'") << QByteArray("+9") << 9;
    QTest::newRow("'99'") << QByteArray("99") << 99;
    // One byte is one character here, whatever the encoding. It is no digit, so the line counts as
    // 0, like letters.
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
        // The byte is read as unsigned because char may be signed.
        QCOMPARE(int(static_cast<unsigned char>(upload.bytes.at(offset))), byte);
    }
}

void TestDstFile::rejectedFile_data()
{
    QTest::addColumn<QByteArray>("content");
    // The path is known only once the test has written the file, so the texts carry marks that the
    // test replaces.
    QTest::addColumn<QString>("failure"); // <path> stands for the file's path
    QTest::addColumn<QString>("detail");  // <name> for its name

    // The number left open is the last line the file has, not the one that is missing.
    const QString tooShort =
        QStringLiteral("<path>: the file ends after line %1; a DST date file needs 101 lines");
    const QString addLines = QStringLiteral("Add the missing %1: one value from 0 to 99 a line, "
                                            "each line ended by CR LF (lines 1 to 5 are the "
                                            "header, 6 to 101 the table)");
    const QString negative =
        QStringLiteral("<path>: line %1 reads '%2': a DST date file value cannot be negative");
    const QString changeLine = QStringLiteral("Change line %1 to a number from 0 to 99.");
    // Takes the line number first and the quoted text second, since each arg() fills the lowest
    // mark still open.
    const QString reads = QStringLiteral("<path>: line %1 reads '%2': at most 2 characters a line");
    const QString lineEnds = QStringLiteral("the clock's DST files need CR LF line ends (for "
                                            "example `unix2dos <name>`)");
    const QString mark =
        QStringLiteral("<path>: line 1 begins with a byte-order mark; save the file without one");

    QTest::newRow("100 lines") << dstFileText(standardLines().mid(0, 100)) << tooShort.arg(100)
                               << addLines.arg("line 101");
    QTest::newRow("100 lines, the last without a line end")
        << dstFileText(standardLines().mid(0, 100), "\r\n", false) << tooShort.arg(100)
        << addLines.arg("line 101");
    QTest::newRow("100 lines, lone CR ends") << dstFileText(standardLines().mid(0, 100), "\r")
                                             << tooShort.arg(100) << addLines.arg("line 101");
    QTest::newRow("one empty line")
        << QByteArray("\r\n") << tooShort.arg(1) << addLines.arg("lines 2 to 101");
    QTest::newRow("empty file")
        << QByteArray() << "<path>: the file is empty; a DST date file needs 101 lines"
        << "Pick the DST date file itself, or write its lines into this one. " +
               addLines.arg("lines 1 to 101");

    QTest::newRow("3 characters at line 101")
        << dstFileText(withLine(101, "100")) << InvalidFileText << reads.arg(101).arg("100");
    QTest::newRow("3 characters at line 1")
        << dstFileText(withLine(1, "123")) << InvalidFileText << reads.arg(1).arg("123");
    // Length is judged before the value: three blanks are refused although blanks are skipped when
    // a number is read.
    QTest::newRow("3 blanks at line 50")
        << dstFileText(withLine(50, "   ")) << InvalidFileText << reads.arg(50).arg("   ");
    // The tab is one character of the three, but is quoted as the two characters of its escape.
    QTest::newRow("a tab counts") << dstFileText(withLine(4, "\t12")) << InvalidFileText
                                  << reads.arg(4).arg("\\t12");
    QTest::newRow("8-bit bytes quoted by value")
        << dstFileText(withLine(4, "\xE9\xE9\x01")) << InvalidFileText
        << reads.arg(4).arg("\\xE9\\xE9\\x01");
    // 36 characters, of which the message quotes the first 20 and then gives the full length.
    const QByteArray comment = "this line is much longer than twenty";
    QTest::newRow("a long line quoted in part")
        << dstFileText(withLine(3, comment)) << InvalidFileText
        << "<path>: line 3 reads 'this line is much lo'... (36 characters): at most 2 "
           "characters a line";

    // Measured to the end, but no further than 65536 characters: the file may be a pipe.
    QTest::newRow("65536 characters")
        << dstFileText(withLine(2, QByteArray(65536, '7'))) << InvalidFileText
        << "<path>: line 2 reads '77777777777777777777'... (65536 characters): at most 2 "
           "characters a line";
    // One character past the limit: the exact length is no longer given, because the reader stops
    // measuring there.
    QTest::newRow("more than 65536 characters")
        << dstFileText(withLine(2, QByteArray(65537, '7'))) << InvalidFileText
        << "<path>: line 2 reads '77777777777777777777'... (more than 65536 characters): at most "
           "2 characters a line";

    const QByteArray lfOnly = dstFileText(standardLines(), "\n");
    QTest::newRow("LF-only line ends")
        << lfOnly << InvalidFileText
        << QStringLiteral("<path>: line 1 is %1 characters long: this file's lines end in LF "
                          "only; ")
                   .arg(lfOnly.size()) +
               lineEnds;
    QTest::newRow("LF-only line ends from line 7 on")
        << dstFileText(standardLines().mid(0, 6)) + dstFileText(standardLines().mid(6), "\n")
        << InvalidFileText
        << QStringLiteral("<path>: line 7 is %1 characters long: some of this file's lines end "
                          "in LF only; ")
                   .arg(dstFileText(standardLines().mid(6), "\n").size()) +
               lineEnds;
    QTest::newRow("byte-order mark")
        << "\xEF\xBB\xBF" + dstFileText(standardLines()) << InvalidFileText << mark;
    QTest::newRow("byte-order mark before an empty line 1")
        << "\xEF\xBB\xBF" + dstFileText(withLine(1, "")) << InvalidFileText << mark;
    // Both faults are told at once, so the user need not save the file twice to learn of the
    // second.
    QTest::newRow("byte-order mark and LF-only line ends")
        << "\xEF\xBB\xBF" + lfOnly << InvalidFileText
        << mark + ". Its lines also end in LF only; " + lineEnds;
    // The mark, then "1", CR and LF in two bytes each. The length is given because every second
    // byte after the mark is NUL.
    QTest::newRow("UTF-16")
        << QByteArray("\xFF\xFE\x31\x00\r\x00\n\x00", 8) << InvalidFileText
        << "<path>: line 1 begins with a UTF-16 byte-order mark: the file is saved as UTF-16; "
           "save it as plain text (ASCII), without the mark";

    QTest::newRow("'-1' at line 7")
        << dstFileText(withLine(7, "-1")) << negative.arg(7).arg("-1") << changeLine.arg(7);
    QTest::newRow("'-9' at line 101")
        << dstFileText(withLine(101, "-9")) << negative.arg(101).arg("-9") << changeLine.arg(101);
    QTest::newRow("'-1' at line 2 comes before a long line 3")
        << dstFileText(withLine(3, "long", withLine(2, "-1"))) << negative.arg(2).arg("-1")
        << changeLine.arg(2);
    QTest::newRow("a long line 2 comes before '-1' at line 3")
        << dstFileText(withLine(3, "-1", withLine(2, "long"))) << InvalidFileText
        << reads.arg(2).arg("long");
    QTest::newRow("a long line before the end of a short file")
        << dstFileText(withLine(40, "long", standardLines().mid(0, 50))) << InvalidFileText
        << reads.arg(40).arg("long");
}

void TestDstFile::rejectedFile()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, failure);
    QFETCH(QString, detail);

    const QString path = write(content);
    // Takes the text by value, since replace() changes the string it is called on.
    const auto named = [&path](QString text) {
        return text.replace(QStringLiteral("<path>"), path)
            .replace(QStringLiteral("<name>"), QFileInfo(path).fileName());
    };
    const hv::config::DstUpload upload = readDstFile(path);
    QCOMPARE(upload.failure, named(failure));
    QCOMPARE(upload.detail, named(detail));
    // The message shown to the user is these two parts with a line break between them.
    QCOMPARE(upload.message(), upload.failure + u'\n' + upload.detail);
    QVERIFY(!upload.ok());
    // A refused file must leave no bytes behind, not even those of the good lines before the
    // fault.
    QVERIFY2(upload.bytes.isEmpty(), hex(upload.bytes).constData());
}

// The fix for LF-only line ends is a command to copy: the file's name as a shell reads it.
void TestDstFile::lineEndFixQuotesTheName()
{
    // The name has both a blank and a quote. In the expected text the quote closes the quoted
    // part, stands escaped on its own, and opens the next part: 'it'\''s DST.txt'.
    const QString path = m_dir.filePath(QStringLiteral("it's DST.txt"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.write(dstFileText(standardLines(), "\n")) > 0);
    // The file must be closed here, or the reader might find it still empty.
    file.close();
    const hv::config::DstUpload upload = readDstFile(path);
    QCOMPARE(upload.failure, InvalidFileText);
    QVERIFY2(upload.detail.endsWith(QStringLiteral("(for example `unix2dos 'it'\\''s DST.txt'`)")),
             qPrintable(upload.detail));
}

void TestDstFile::fileThatCannotBeOpened()
{
    // The box shows the platform's own words: compare them with what Qt says for the same path.
    const std::pair<QString, QString> cases[] = {
        {m_dir.filePath(QStringLiteral("missing.txt")),
         QStringLiteral("The file is no longer there: pick it again in the list, which follows "
                        "the folder.")},
        {m_dir.path(), QStringLiteral("It is a folder: pick a .txt file in the list.")}};
    for (const auto &[path, detail] : cases) {
        // Failing to open the same path gives the system's own text, so the test depends on
        // neither platform nor language.
        QFile probe(path);
        QVERIFY(!probe.open(QIODevice::ReadOnly));
        const hv::config::DstUpload upload = readDstFile(path);
        QCOMPARE(upload.failure, path + QStringLiteral(": ") + probe.errorString());
        QCOMPARE(upload.detail, detail);
        QVERIFY(upload.bytes.isEmpty());
    }
}

void TestDstFile::noFileSelected_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("no path") << QString();
    // A path that ends in a slash has no file name, so it counts as no choice and not as a folder
    // that was picked.
    QTest::newRow("a folder and no name") << m_dir.path() + QLatin1Char('/');
}

void TestDstFile::noFileSelected()
{
    QFETCH(QString, path);
    const hv::config::DstUpload upload = readDstFile(path);
    QCOMPARE(upload.failure, QStringLiteral("No DST date file is selected."));
    QCOMPARE(upload.detail, QStringLiteral("Pick a .txt file in the DST Date File list, then "
                                           "press SEND DST FILE again."));
    QVERIFY(upload.bytes.isEmpty());
}

void TestDstFile::readsNoFurtherThanLine101()
{
#ifdef Q_OS_LINUX
    // A pipe whose writing end stays open has no end: a reader that goes on past line 101
    // waits for ever. The pipe is filled beyond any read-ahead buffer so a reader that stops
    // at line 101 never waits.
    int ends[2];
    // ends[0] is the reading end and ends[1] the writing end.
    QCOMPARE(::pipe(ends), 0);
    // Makes write() fail when the pipe is full instead of waiting, which is what ends the filling
    // loop below.
    QCOMPARE(::fcntl(ends[1], F_SETFL, O_NONBLOCK), 0);
    const QByteArray lines = dstFileText(standardLines());
    // Written into the empty pipe first, so the valid lines come before the junk.
    QCOMPARE(::write(ends[1], lines.constData(), size_t(lines.size())), ssize_t(lines.size()));
    const QByteArray junk(4096, 'x');
    while (::write(ends[1], junk.constData(), size_t(junk.size())) > 0) {
    }

    QFile pipe;
    // A QFile opened on a descriptor does not close it by default, so the test closes ends[0]
    // itself. This form of readDstFile() takes an open file, while the one that takes a path
    // refuses pipes.
    QVERIFY(pipe.open(ends[0], QIODevice::ReadOnly));
    // Runs in a thread of its own, so that a reader which never returns can be noticed here.
    auto reading = std::async(std::launch::async, [&pipe] { return readDstFile(pipe); });
    // Only kept for now and checked at the end. A check that returned here would hang, because the
    // future of std::async waits for its thread when it is destroyed, and the writing end would
    // still be open.
    const bool finished = reading.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    ::close(ends[1]); // lets a reader that waits for the end come back, so the test can fail
    // Waits for the reader, which uses pipe until then, so pipe may be closed only after this.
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
    // The links show that the target's kind counts: a link is neither refused for being one nor a
    // way round the rule.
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
    // Shows that the special file could be made, so that a failure below is about the reader.
    QVERIFY2(file.error().isEmpty(), qPrintable(file.error()));
    // Declared outside the call, so the result is still there for the checks after it.
    hv::config::DstUpload upload;
    // Opening a FIFO for reading normally waits until somebody opens it for writing, so the kind
    // has to be found out before the file is opened.
    QVERIFY2(file.returnsUnaided([&] { upload = readDstFile(file.path()); }),
             "the reader waited on the file");
    // The message names the path as it was given, even when that is a link.
    QCOMPARE(upload.failure, QStringLiteral("%1 is not a regular file (it is a pipe, socket or "
                                            "device) and was not opened")
                                 .arg(file.path()));
    QCOMPARE(upload.detail,
             QStringLiteral("Pick a regular .txt file: a pipe, socket or device is never read."));
    QVERIFY(upload.bytes.isEmpty());
#else
    QSKIP("needs FIFOs and sockets");
#endif
}

void TestDstFile::linkToARegularFileIsRead()
{
    // The counterpart of the link rows above: a link to a regular file is followed and read like
    // the file itself.
    const QString link = m_dir.filePath(QStringLiteral("linked.txt"));
    QVERIFY(QFile::link(write(dstFileText(standardLines())), link));
    const hv::config::DstUpload upload = readDstFile(link);
    QVERIFY2(upload.ok(), qPrintable(upload.failure));
    QCOMPARE(hex(upload.bytes), hex(standardUpload()));
}

// No application object is made, as nothing here needs an event loop; the one thread is started
// with std::async.
QTEST_APPLESS_MAIN(TestDstFile)
#include "test_dstfile.moc"
