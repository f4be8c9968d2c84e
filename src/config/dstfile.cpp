// SPDX-License-Identifier: MIT
#include "dstfile.h"

#include "link/commandcodes.h"
#include "link/commandframe.h"
#include "link/typednumber.h"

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
    // yields EndOfInput. A line longer than LongestLine is not read to its end.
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
                return Result::TooLong;
            line.append(QChar::fromLatin1(c)); // 8-bit text: one byte, one character
        }
        if (failedRead())
            return Result::ReadError;
        return readAnything ? Result::Line : Result::EndOfInput;
    }

private:
    bool failedRead() const { return m_file.error() != QFileDevice::NoError; }

    QFile &m_file;
};

DstUpload failure(QString text)
{
    DstUpload upload;
    upload.failure = std::move(text);
    return upload;
}

} // namespace

DstUpload readDstFile(const QString &path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || info.fileName().isEmpty())
        return failure(QStringLiteral("No DST date file is selected."));
    // A folder fails to open at once, with the platform's own words.
    if (info.exists() && !info.isFile() && !info.isDir())
        return failure(QStringLiteral("%1 is not a regular file (it is a pipe, socket or device) "
                                      "and was not opened")
                           .arg(path));

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) // no text mode: bytes and line ends stay as they are
        return failure(QStringLiteral("%1: %2").arg(path, file.errorString()));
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
            return failure(InvalidFileText);
        case DstLineReader::Result::EndOfInput:
            if (number == 1)
                return failure(
                    QStringLiteral("%1: the file is empty; a DST date file needs %2 lines")
                        .arg(path)
                        .arg(FileLines));
            return failure(
                QStringLiteral("%1: the file ends at line %2; a DST date file needs %3 lines")
                    .arg(path)
                    .arg(number - 1)
                    .arg(FileLines));
        case DstLineReader::Result::ReadError:
            return failure(QStringLiteral("%1: %2").arg(path, file.errorString()));
        }
        const std::optional<int> value = hv::link::typedByte(line);
        if (!value)
            return failure(
                QStringLiteral("%1: line %2 reads %3; a DST date file value must lie in 0 to 255")
                    .arg(path)
                    .arg(number)
                    .arg(hv::link::roundHalfEven(hv::link::leadingNumber(line))));
        values.append(static_cast<char>(*value));
    }
    file.close();

    // The clock takes the header last line first, the table in file order.
    QByteArray header = values.left(HeaderLines);
    std::reverse(header.begin(), header.end());
    const QByteArray table = values.mid(HeaderLines);

    DstUpload upload;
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
