// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace hv::test {

// A Unix datagram socket bound in a temporary folder of its own, standing where chronyd's SOCK
// reference clock would: it receives what a sender sends there, byte for byte.
class SampleReceiver
{
public:
    explicit SampleReceiver(const QString &name = QStringLiteral("chrony.sock"));
    ~SampleReceiver();
    SampleReceiver(const SampleReceiver &) = delete;
    SampleReceiver &operator=(const SampleReceiver &) = delete;

    // Empty when the socket is bound, else why not.
    QString error() const { return m_error; }
    QString path() const { return m_path; }

    // The next datagram, waiting at most timeoutMs for it; empty when none came.
    QByteArray receive(int timeoutMs = 2000);
    // Closes the socket and leaves its file behind, as a chronyd that was killed does.
    void closeKeepingFile();
    // Removes the file and binds a new socket at the same path, as a restarted chronyd does.
    bool rebind();

private:
    bool bind();

    QTemporaryDir m_dir;
    QString m_path;
    int m_fd = -1;
    QString m_error;
};

} // namespace hv::test
