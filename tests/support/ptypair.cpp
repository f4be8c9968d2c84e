// SPDX-License-Identifier: MIT
#include "ptypair.h"

#include <QDeadlineTimer>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace hv::test {

namespace {

bool makeRaw(int fd)
{
    termios tio{};
    if (::tcgetattr(fd, &tio) != 0)
        return false;
    ::cfmakeraw(&tio);
    return ::tcsetattr(fd, TCSANOW, &tio) == 0;
}

QString systemError(const char *what)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(what),
                                        QString::fromLocal8Bit(std::strerror(errno)));
}

} // namespace

PtyPair::PtyPair()
{
    char name[256] = {};
    if (::openpty(&m_master, &m_slave, name, nullptr, nullptr) != 0) {
        m_error = systemError("openpty");
        m_master = m_slave = -1;
        return;
    }
    m_slavePath = QString::fromLocal8Bit(name);
    if (!makeRaw(m_master) || !makeRaw(m_slave)) {
        m_error = systemError("cfmakeraw");
        closeMaster();
        ::close(m_slave);
        m_slave = -1;
        return;
    }
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    // Programs the tests start must not inherit the line: holding its slave side they would be
    // a second user of it, holding its master its far end.
    ::fcntl(m_master, F_SETFD, FD_CLOEXEC);
    ::fcntl(m_slave, F_SETFD, FD_CLOEXEC);
}

PtyPair::~PtyPair()
{
    closeMaster();
    if (m_slave >= 0)
        ::close(m_slave);
}

bool PtyPair::writeToMaster(const QByteArray &bytes, int timeoutMs)
{
    if (m_master < 0)
        return false;
    qsizetype done = 0;
    bool failed = false;
    const bool finished = QTest::qWaitFor(
        [&] {
            while (done < bytes.size()) {
                const ssize_t n = ::write(m_master, bytes.constData() + done,
                                          static_cast<size_t>(bytes.size() - done));
                if (n > 0) {
                    done += n;
                } else if (n < 0 && errno == EINTR) {
                    continue;
                } else {
                    failed = n < 0 && errno != EAGAIN;
                    return failed; // full: let the event loop drain the slave side
                }
            }
            return true;
        },
        timeoutMs);
    return finished && !failed;
}

QByteArray PtyPair::readFromMaster(qsizetype count, int timeoutMs)
{
    QByteArray arrived;
    if (m_master < 0)
        return arrived;
    (void)QTest::qWaitFor(
        [&] {
            char chunk[4096];
            for (;;) {
                const ssize_t n = ::read(m_master, chunk, sizeof chunk);
                if (n > 0)
                    arrived.append(chunk, n);
                else if (!(n < 0 && errno == EINTR))
                    break;
            }
            return arrived.size() >= count;
        },
        timeoutMs);
    return arrived;
}

bool PtyPair::waitForSlaveInput(int count, int timeoutMs) const
{
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        int queued = 0;
        if (::ioctl(m_slave, FIONREAD, &queued) != 0)
            return false;
        if (queued >= count)
            return true;
        if (deadline.hasExpired())
            return false;
        // Readiness says "at least one byte", so fall back to short naps until all arrived.
        if (queued == 0) {
            pollfd fd{m_slave, POLLIN, 0};
            ::poll(&fd, 1, static_cast<int>(qMin<qint64>(deadline.remainingTime(), 100)));
        } else {
            ::usleep(1000);
        }
    }
}

void PtyPair::closeMaster()
{
    if (m_master >= 0)
        ::close(m_master);
    m_master = -1;
}

} // namespace hv::test
