// SPDX-License-Identifier: MIT
#pragma once

#include "logsink.h"

#include <QCoreApplication>
#include <QString>

namespace hv::eventlog {

// The log file: each line appended as it comes, in UTF-8. When the next line would take the
// file past its size, it becomes `<path>.1` (the older ones move up to `<path>.<keep>`, the
// oldest goes) and a new file begins. The file is opened for each line and closed again, so a
// file moved or deleted under the program (or rotated by the other program of the same
// profile) is simply made again, and a failed write heals on the next line.
class FileLogSink : public LogSink
{
    Q_DECLARE_TR_FUNCTIONS(FileLogSink)
public:
    // A megabyte is some weeks of ordinary lines, and a few hours of the wire view's line a
    // second; with four old files the log never takes more than five.
    static constexpr qint64 DefaultMaxBytes = 1024 * 1024;
    static constexpr int DefaultKeep = 4;

    explicit FileLogSink(QString path, qint64 maxBytes = DefaultMaxBytes, int keep = DefaultKeep);

    Status write(const QString &line) override;
    const QString &path() const { return m_path; }
    // "<path>.<n>", n from 1 (the newest old file) to keep.
    QString oldPath(int n) const;

private:
    Status makeFolder();
    void rotate();

    const QString m_path;
    const qint64 m_maxBytes;
    const int m_keep;
};

} // namespace hv::eventlog
