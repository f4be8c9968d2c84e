// SPDX-License-Identifier: MIT
#include "filelogsink.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace hv::eventlog {

FileLogSink::FileLogSink(QString path, qint64 maxBytes, int keep)
    : m_path(std::move(path))
    , m_maxBytes(std::max<qint64>(1, maxBytes))
    , m_keep(std::max(1, keep))
{}

QString FileLogSink::oldPath(int n) const
{
    return m_path + QLatin1Char('.') + QString::number(n);
}

Status FileLogSink::makeFolder()
{
    const QString folder = QFileInfo(m_path).absolutePath();
    if (QFileInfo(folder).isDir())
        return Status::success();
    if (!QDir().mkpath(folder))
        return Status::failure(
            tr("%1: the folder cannot be made").arg(QDir::toNativeSeparators(folder)));
    // The state folder is the user's own, as the folders' rule asks.
    QFile::setPermissions(folder,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return Status::success();
}

void FileLogSink::rotate()
{
    QFile::remove(oldPath(m_keep));
    for (int n = m_keep - 1; n >= 1; --n) {
        if (QFile::exists(oldPath(n)))
            QFile::rename(oldPath(n), oldPath(n + 1));
    }
    QFile::rename(m_path, oldPath(1));
}

Status FileLogSink::write(const QString &line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    if (const Status folder = makeFolder(); !folder.ok())
        return folder;

    // A line that would take the file past its size starts the next one; a single line longer
    // than the whole size still gets a file of its own. Where the file cannot be moved (held
    // open on Windows), it grows a little longer rather than losing the line.
    const QFileInfo info(m_path);
    if (info.isFile() && info.size() > 0 && info.size() + bytes.size() > m_maxBytes)
        rotate();

    QFile file(m_path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append) || file.write(bytes) != bytes.size() ||
        !file.flush()) {
        return Status::failure(
            QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(m_path), file.errorString()));
    }
    return Status::success();
}

} // namespace hv::eventlog
