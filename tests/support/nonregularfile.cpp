// SPDX-License-Identifier: MIT
#include "nonregularfile.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace hv::test {

NonRegularFile::NonRegularFile(Kind kind, const QString &name)
    : m_path(m_dir.filePath(name))
    , m_fifo(m_dir.filePath(QStringLiteral("fifo")))
{
    const auto fail = [this](const char *what) {
        m_error = QStringLiteral("%1: %2").arg(QLatin1String(what),
                                               QString::fromLocal8Bit(std::strerror(errno)));
    };
    if (::mkfifo(QFile::encodeName(m_fifo).constData(), 0600) != 0) {
        fail("mkfifo");
        return;
    }
    switch (kind) {
    case Fifo:
        if (::rename(QFile::encodeName(m_fifo).constData(), QFile::encodeName(m_path).constData()))
            fail("rename");
        m_fifo = m_path;
        break;
    case LinkToFifo:
        if (!QFile::link(m_fifo, m_path))
            m_error = QStringLiteral("cannot link %1").arg(m_path);
        break;
    case LinkToDevice:
        if (!QFile::link(QStringLiteral("/dev/null"), m_path))
            m_error = QStringLiteral("cannot link %1").arg(m_path);
        break;
    case Folder:
        if (!QDir().mkpath(m_path))
            m_error = QStringLiteral("cannot make %1").arg(m_path);
        break;
    case Socket: {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray encoded = QFile::encodeName(m_path);
        if (size_t(encoded.size()) >= sizeof address.sun_path) {
            m_error = QStringLiteral("socket path too long: %1").arg(m_path);
            break;
        }
        std::copy(encoded.begin(), encoded.end(), address.sun_path);
        m_socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (m_socket < 0 ||
            ::bind(m_socket, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
            ::listen(m_socket, 1) != 0)
            fail("socket");
        break;
    }
    }
}

NonRegularFile::~NonRegularFile()
{
    if (m_socket >= 0)
        ::close(m_socket);
}

bool NonRegularFile::returnsUnaided(const std::function<void()> &open, int timeoutMs)
{
    std::atomic<bool> done{false};
    std::thread opener([&] {
        open();
        done = true;
    });
    const bool returned = QTest::qWaitFor([&] { return done.load(); }, timeoutMs);
    if (!returned)
        ::close(::open(QFile::encodeName(m_fifo).constData(), O_WRONLY | O_NONBLOCK));
    opener.join();
    return returned;
}

} // namespace hv::test
