// SPDX-License-Identifier: MIT
#pragma once

#include <QMetaType>
#include <QString>
#include <QTemporaryDir>

#include <functional>

namespace hv::test {

// A path that is no regular file, in a temporary folder of its own, gone with the object:
// what a user's folder may hold where the panel expects a file.
class NonRegularFile
{
public:
    enum Kind { Fifo, LinkToFifo, Socket, LinkToDevice, Folder };

    NonRegularFile(Kind kind, const QString &name);
    ~NonRegularFile();
    NonRegularFile(const NonRegularFile &) = delete;
    NonRegularFile &operator=(const NonRegularFile &) = delete;

    // Empty when the file was made, else why not.
    QString error() const { return m_error; }
    QString path() const { return m_path; }

    // Runs `open` on another thread. Opening a FIFO waits for a writer: if `open` has not
    // returned within timeoutMs, this becomes that writer, so it returns and the test can fail.
    // True when it returned on its own.
    bool returnsUnaided(const std::function<void()> &open, int timeoutMs = 5000);

private:
    QTemporaryDir m_dir;
    QString m_path;
    QString m_fifo;
    int m_socket = -1;
    QString m_error;
};

} // namespace hv::test

Q_DECLARE_METATYPE(hv::test::NonRegularFile::Kind)
