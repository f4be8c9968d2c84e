#pragma once

#include <QByteArray>
#include <QString>

namespace hv::config {

// The text of the box shown when a line of the DST file is too long.
inline const QString InvalidFileText = QStringLiteral("Invalid File");

// The custom DST upload read from a file: the four frames joined (113 bytes), or why not.
struct DstUpload
{
    QByteArray bytes;
    QString failure; // empty on success; InvalidFileText or the failure's description
    bool ok() const { return failure.isEmpty(); }
};

// Reads lines 1 to 101 of `path` as 8-bit text and builds the upload; never reads further.
DstUpload readDstFile(const QString &path);

} // namespace hv::config
