// SPDX-License-Identifier: MIT
#include "dstfile.h"

#include "common/typednumber.h"
#include "link/commandcodes.h"
#include "link/commandframe.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <optional>

namespace hv::config {

namespace {

constexpr int HeaderLines = 5;
constexpr int TableLines = 96;
constexpr int TablePartLines = 32;
constexpr int FileLines = HeaderLines + TableLines;
static_assert(FileLines == 101, "a DST date file is 101 lines");
static_assert(3 * TablePartLines == TableLines, "the table goes out in three equal parts");
// Four frames, each its values, a code and the two trailer bytes.
constexpr int UploadBytes = HeaderLines + 3 * TablePartLines + 4 * hv::link::CommandOverhead;
static_assert(UploadBytes == 113, "the upload is one 113-byte write");
constexpr int LongestLine = 2;
constexpr char Cr = '\r';
constexpr char Lf = '\n';
// A line too long is measured to its end, but never further than this: the file may be a pipe.
constexpr int MeasuredLength = 65536;
// How much of a line too long a message quotes.
constexpr int QuotedLength = 20;

// A line longer than LongestLine: how long it is, how it begins, and whether it holds a line
// feed (a file with LF-only line ends reads as one long line).
struct LongLine
{
    int length = 0;
    bool longer = false; // more than MeasuredLength: measuring stopped there
    bool lineFeed = false;
    QByteArray start; // up to QuotedLength bytes
};

// Reads the DST file a line at a time, never further than the caller asks.
class DstLineReader
{
public:
    enum class Result { Line, TooLong, EndOfInput, ReadError };

    explicit DstLineReader(QFile &file)
        : m_file(file)
    {}

    // A line ends at CR LF or a lone CR; a lone LF is part of the line. Input that ends after
    // at least one character still yields that last line; input that is already used up
    // yields EndOfInput. A line longer than LongestLine is measured into longLine().
    Result next(QString &line)
    {
        line.clear();
        bool readAnything = false;
        char c = 0;
        while (m_file.getChar(&c)) {
            readAnything = true;
            if (c == Cr) {
                char after = 0;
                if (m_file.getChar(&after) && after != Lf)
                    m_file.ungetChar(after);
                return failedRead() ? Result::ReadError : Result::Line;
            }
            if (line.size() == LongestLine)
                return measure(line.toLatin1() + c);
            line.append(QChar::fromLatin1(c)); // 8-bit text: one byte, one character
        }
        if (failedRead())
            return Result::ReadError;
        return readAnything ? Result::Line : Result::EndOfInput;
    }

    const LongLine &longLine() const { return m_long; }

private:
    bool failedRead() const { return m_file.error() != QFileDevice::NoError; }

    // Reads the rest of a line too long up to its CR, for the message only.
    Result measure(const QByteArray &begun)
    {
        m_long = LongLine();
        m_long.start = begun;
        m_long.length = int(begun.size());
        m_long.lineFeed = begun.contains(Lf);
        char c = 0;
        while (m_long.length <= MeasuredLength && m_file.getChar(&c) && c != Cr) {
            ++m_long.length;
            m_long.lineFeed = m_long.lineFeed || c == Lf;
            if (m_long.start.size() < QuotedLength)
                m_long.start.append(c);
        }
        m_long.longer = m_long.length > MeasuredLength;
        return Result::TooLong;
    }

    QFile &m_file;
    LongLine m_long;
};

DstUpload failure(QString text, QString detail)
{
    DstUpload upload;
    upload.failure = std::move(text);
    upload.detail = std::move(detail);
    return upload;
}

// A line as a message quotes it: printable ASCII as it is, a tab as \t, other bytes as \xNN.
QString quoted(const QByteArray &line)
{
    QString text;
    for (const char byte : line) {
        const auto c = static_cast<unsigned char>(byte);
        if (c == '\t')
            text += QStringLiteral("\\t");
        else if (c < 0x20 || c >= 0x7F)
            text +=
                QStringLiteral("\\x") + QString::number(c, 16).rightJustified(2, u'0').toUpper();
        else
            text += QLatin1Char(static_cast<char>(c));
    }
    return u'\'' + text + u'\'';
}

// A file name as a shell command takes it.
QString shellWord(const QString &name)
{
    for (const QChar c : name)
        if (!(c.isLetterOrNumber() || QStringLiteral("._-+,@%/").contains(c)))
            return u'\'' + QString(name).replace(QStringLiteral("'"), QStringLiteral("'\\''")) +
                   u'\'';
    return name;
}

// Why line `number` is too long, and how to fix the file.
QString tooLong(const QString &path, int number, const LongLine &line)
{
    const QString where = QStringLiteral("%1: line %2").arg(path).arg(number);
    const QString lineEnds =
        QStringLiteral("the clock's DST files need CR LF line ends (for example `unix2dos %1`)")
            .arg(shellWord(QFileInfo(path).fileName()));
    if (number == 1 && (line.start.startsWith("\xFF\xFE") || line.start.startsWith("\xFE\xFF")))
        return where + QStringLiteral(" begins with a UTF-16 byte-order mark: the file is saved as "
                                      "UTF-16; save it as plain text (ASCII), without the mark");
    if (number == 1 && line.start.startsWith("\xEF\xBB\xBF")) {
        QString text = where + QStringLiteral(" begins with a byte-order mark; save the file "
                                              "without one");
        if (line.lineFeed)
            text += QStringLiteral(". Its lines also end in LF only; ") + lineEnds;
        return text;
    }
    const QString length = line.longer
                               ? QStringLiteral("more than %1 characters").arg(MeasuredLength)
                               : QStringLiteral("%1 characters").arg(line.length);
    if (line.lineFeed)
        return where + QStringLiteral(" is %1 long: %2 end in LF only; %3")
                           .arg(length,
                                number == 1 ? QStringLiteral("this file's lines")
                                            : QStringLiteral("some of this file's lines"),
                                lineEnds);
    if (line.length > QuotedLength)
        return where + QStringLiteral(" reads %1... (%2): at most %3 characters a line")
                           .arg(quoted(line.start), length)
                           .arg(LongestLine);
    return where + QStringLiteral(" reads %1: at most %2 characters a line")
                       .arg(quoted(line.start))
                       .arg(LongestLine);
}

// The lines a file that ends early lacks, and what goes in them.
QString missingLines(int lastLine)
{
    const int first = lastLine + 1;
    const QString lines = first == FileLines
                              ? QStringLiteral("line %1").arg(FileLines)
                              : QStringLiteral("lines %1 to %2").arg(first).arg(FileLines);
    return QStringLiteral("Add the missing %1: one value from 0 to 99 a line, each line ended by "
                          "CR LF (lines 1 to %2 are the header, %3 to %4 the table)")
        .arg(lines)
        .arg(HeaderLines)
        .arg(HeaderLines + 1)
        .arg(FileLines);
}

// What to do about a file that did not open, by what is at its path now.
QString cannotOpen(const QString &path)
{
    const QFileInfo info(path);
    if (info.isDir())
        return QStringLiteral("It is a folder: pick a .txt file in the list.");
    if (info.exists() && !info.isReadable())
        return QStringLiteral("Your user may not read it: give your user the right to read it, or "
                              "copy it to a folder of your own, then pick it again.");
    if (!info.exists())
        return QStringLiteral("The file is no longer there: pick it again in the list, which "
                              "follows the folder.");
    return QStringLiteral("Check that the file can be read, then press SEND DST FILE again.");
}

} // namespace

DstUpload readDstFile(const QString &path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || info.fileName().isEmpty())
        return failure(QStringLiteral("No DST date file is selected."),
                       QStringLiteral("Pick a .txt file in the DST Date File list, then press "
                                      "SEND DST FILE again."));
    // A folder fails to open at once, with the platform's own words.
    if (info.exists() && !info.isFile() && !info.isDir())
        return failure(QStringLiteral("%1 is not a regular file (it is a pipe, socket or device) "
                                      "and was not opened")
                           .arg(path),
                       QStringLiteral("Pick a regular .txt file: a pipe, socket or device is "
                                      "never read."));

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) // no text mode: bytes and line ends stay as they are
        return failure(QStringLiteral("%1: %2").arg(path, file.errorString()), cannotOpen(path));
    return readDstFile(file);
}

DstUpload readDstFile(QFile &file)
{
    const QString path = file.fileName();
    DstLineReader reader(file);
    QByteArray values;
    QString line;
    for (int number = 1; number <= FileLines; ++number) {
        switch (reader.next(line)) {
        case DstLineReader::Result::Line:
            break;
        case DstLineReader::Result::TooLong:
            return failure(InvalidFileText, tooLong(path, number, reader.longLine()));
        case DstLineReader::Result::EndOfInput:
            if (number == 1)
                return failure(
                    QStringLiteral("%1: the file is empty; a DST date file needs %2 lines")
                        .arg(path)
                        .arg(FileLines),
                    QStringLiteral("Pick the DST date file itself, or write its lines into this "
                                   "one. ") +
                        missingLines(0));
            return failure(
                QStringLiteral("%1: the file ends after line %2; a DST date file needs %3 lines")
                    .arg(path)
                    .arg(number - 1)
                    .arg(FileLines),
                missingLines(number - 1));
        case DstLineReader::Result::ReadError:
            return failure(QStringLiteral("%1: %2").arg(path, file.errorString()),
                           QStringLiteral("Check that the file can still be read (is its drive "
                                          "still there?), then press SEND DST FILE again."));
        }
        const std::optional<int> value = hv::typedByte(line);
        if (!value)
            return failure(
                QStringLiteral("%1: line %2 reads %3: a DST date file value cannot be negative")
                    .arg(path)
                    .arg(number)
                    .arg(quoted(line.toLatin1())),
                QStringLiteral("Change line %1 to a number from 0 to 99.").arg(number));
        values.append(static_cast<char>(*value));
    }
    file.close();

    // The clock takes the header last line first, the table in file order.
    QByteArray header = values.left(HeaderLines);
    std::reverse(header.begin(), header.end());
    const QByteArray table = values.mid(HeaderLines);

    DstUpload upload;
    upload.headerAsInFile = values.left(HeaderLines);
    upload.bytes = hv::link::commandFrame(hv::link::code::DstHeader, header) +
                   hv::link::commandFrame(hv::link::code::DstPart1, table.mid(0, TablePartLines)) +
                   hv::link::commandFrame(hv::link::code::DstPart2,
                                          table.mid(TablePartLines, TablePartLines)) +
                   hv::link::commandFrame(hv::link::code::DstPart3,
                                          table.mid(2 * TablePartLines, TablePartLines));
    Q_ASSERT(upload.bytes.size() == UploadBytes);
    return upload;
}

} // namespace hv::config
