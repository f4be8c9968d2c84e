// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <cstring>
#include <sys/time.h>

namespace hv::test {

// chrony's struct sock_sample as chrony's own source declares it, kept here so the tests do not
// read the layout from the code they check.
struct ChronyMirror
{
    struct timeval tv;
    double offset;
    int pulse;
    int leap;
    int _pad;
    int magic;
};

template<typename T> T fieldAt(const QByteArray &bytes, std::size_t offset)
{
    T value;
    std::memcpy(&value, bytes.constData() + offset, sizeof value);
    return value;
}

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
