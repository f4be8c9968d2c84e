// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>

class QFile;

namespace hv::config {

// The text of the box shown when a line of the DST file is too long.
inline const QString InvalidFileText = QStringLiteral("Invalid File");

// The custom DST upload read from a file: the four frames joined (113 bytes), or why not.
struct DstUpload
{
    QByteArray bytes;
    // The five header values in the file's line order (they go out last line first).
    QByteArray headerAsInFile;
    QString failure; // empty on success; InvalidFileText or the failure's description
    // With a failure: the file, the line and what is wrong with it, and what to do next.
    QString detail;
    bool ok() const { return failure.isEmpty(); }
    // The failure with its detail below it, as one box shows them.
    QString message() const { return detail.isEmpty() ? failure : failure + u'\n' + detail; }
};

// Reads lines 1 to 101 of `path` as 8-bit text and builds the upload; never reads further.
// Only a regular file is opened: a FIFO, socket or device could keep the window waiting for a
// writer that never comes.
DstUpload readDstFile(const QString &path);
// The same from a file already open for reading; failures name it by its file name.
DstUpload readDstFile(QFile &file);

} // namespace hv::config
