// SPDX-License-Identifier: MIT
#include "samplereceiver.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace hv::test {

SampleReceiver::SampleReceiver(const QString &name)
    : m_path(m_dir.filePath(name))
{
    bind();
}

SampleReceiver::~SampleReceiver()
{
    closeKeepingFile();
}

bool SampleReceiver::bind()
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray encoded = QFile::encodeName(m_path);
    if (std::size_t(encoded.size()) >= sizeof address.sun_path) {
        m_error = QStringLiteral("socket path too long: %1").arg(m_path);
        return false;
    }
    std::memcpy(address.sun_path, encoded.constData(), std::size_t(encoded.size()));
    m_fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        m_error =
            QStringLiteral("bind %1: %2").arg(m_path, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    m_error.clear();
    return true;
}

QByteArray SampleReceiver::receive(int timeoutMs)
{
    if (m_fd < 0)
        return {};
    pollfd wait{m_fd, POLLIN, 0};
    if (::poll(&wait, 1, timeoutMs) != 1)
        return {};
    // Larger than any sample, so a datagram of the wrong length shows as such.
    QByteArray bytes(256, '\0');
    const ssize_t got = ::recv(m_fd, bytes.data(), std::size_t(bytes.size()), 0);
    bytes.resize(got > 0 ? got : 0);
    return bytes;
}

void SampleReceiver::closeKeepingFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

bool SampleReceiver::rebind()
{
    closeKeepingFile();
    QFile::remove(m_path);
    return bind();
}

} // namespace hv::test
