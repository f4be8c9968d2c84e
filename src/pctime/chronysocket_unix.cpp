// SPDX-License-Identifier: MIT
#include "chronysocket.h"

#include "chronysample.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace hv::pctime {

namespace {

SendOutcome failure(int error)
{
    return {error, QString::fromLocal8Bit(std::strerror(error))};
}

int openSocket(int &error)
{
    // SOCK_CLOEXEC closes the descriptor in any program this process execs, so a child never
    // inherits the socket.
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    // errno is read straight after the call, before anything else can overwrite it; success stores
    // 0, so an older failure does not linger in m_openError.
    error = fd < 0 ? errno : 0;
    return fd;
}

} // namespace

// The socket is made with the first sample: a panel that never feeds chrony never makes one.
ChronySocketSender::ChronySocketSender() = default;

ChronySocketSender::~ChronySocketSender()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

SendOutcome ChronySocketSender::send(const QString &path, std::chrono::system_clock::time_point tv,
                                     double offsetSeconds)
{
    if (m_fd < 0)
        m_fd = openSocket(m_openError);
    if (m_fd < 0)
        return failure(m_openError);

    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray encoded = QFile::encodeName(path);
    if (encoded.isEmpty())
        return failure(ENOENT);
    // Equality is refused too, which keeps one zero byte of the cleared address as the path's
    // terminator: with Linux's 108-byte sun_path, 107 bytes pass and 108 do not.
    if (std::size_t(encoded.size()) >= sizeof address.sun_path)
        return failure(ENAMETOOLONG);
    std::memcpy(address.sun_path, encoded.constData(), std::size_t(encoded.size()));

    const QByteArray sample = chronySockSample(tv, offsetSeconds);
    ssize_t sent;
    // Only a signal's interruption is retried; every other error, EAGAIN included, ends the loop
    // and goes to the caller, with the socket left open for the next sample.
    do {
        sent = ::sendto(m_fd, sample.constData(), std::size_t(sample.size()),
                        MSG_DONTWAIT | MSG_NOSIGNAL, reinterpret_cast<const sockaddr *>(&address),
                        sizeof address);
    } while (sent < 0 && errno == EINTR);
    if (sent < 0)
        return failure(errno);
    return {};
}

} // namespace hv::pctime
