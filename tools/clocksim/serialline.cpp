// SPDX-License-Identifier: MIT
#include "serialline.h"

#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <initializer_list>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace hv::clocksim {

namespace {

constexpr int kMaxPending = 4096;
// Bytes read in one wake-up of the event loop: a writer that never pauses must not keep the
// loop from the 1 Hz time frames. The notifier calls again at once for the rest.
constexpr int kReadsPerWake = 4;
constexpr int kReadChunk = 256;
// Output waiting beyond this stops the reading of commands until the far end takes it: a
// clock answers no faster than its line carries the answers, and a flood of requests must not
// push answers or time frames out of the waiting output. One chunk of requests adds at most
// 85 answers of 19 bytes, so the output never reaches kMaxPending.
constexpr int kPauseReadingAt = 1024;
static_assert(kPauseReadingAt + kReadChunk / 3 * 19 < kMaxPending);

QString systemError(const QString &what)
{
    return QStringLiteral("%1: %2").arg(what, QString::fromLocal8Bit(std::strerror(errno)));
}

bool makeRaw(int fd, bool serialPort)
{
    termios t{};
    if (::tcgetattr(fd, &t) != 0)
        return false;
    ::cfmakeraw(&t);
    if (serialPort) {
        ::cfsetispeed(&t, B9600);
        ::cfsetospeed(&t, B9600);
        t.c_cflag &= tcflag_t(~(CSTOPB | PARENB | CRTSCTS | CSIZE));
        t.c_cflag |= CS8 | CLOCAL | CREAD;
        t.c_iflag &= tcflag_t(~(IXON | IXOFF | IXANY));
    }
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    return ::tcsetattr(fd, TCSANOW, &t) == 0;
}

bool setNonBlocking(int fd)
{
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

} // namespace

SerialLine::SerialLine(QObject *parent)
    : QObject(parent)
{}

SerialLine::~SerialLine()
{
    close();
}

bool SerialLine::openPty(QString *error)
{
    close();
    int master = -1;
    int slave = -1;
    if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
        *error = systemError(QStringLiteral("openpty"));
        return false;
    }
    const char *name = ::ttyname(slave);
    if (!name || !makeRaw(master, false) || !makeRaw(slave, false) || !setNonBlocking(master)) {
        *error = systemError(QStringLiteral("pseudo-terminal set-up"));
        ::close(master);
        ::close(slave);
        return false;
    }
    m_path = QString::fromLocal8Bit(name);
    m_slaveFd = slave;
    start(master, Kind::OwnPty, true);
    return true;
}

bool SerialLine::openDevice(const QString &path, QString *error)
{
    close();
    const QByteArray name = path.toLocal8Bit();
    const int fd = ::open(name.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        *error = systemError(path);
        return false;
    }
    if (!makeRaw(fd, true)) {
        *error = systemError(path + QStringLiteral(" (9600 8N1)"));
        ::close(fd);
        return false;
    }
    ::tcflush(fd, TCIOFLUSH);
    m_path = path;
    start(fd, Kind::Device, true);
    return true;
}

void SerialLine::attach(int fd, bool takeOwnership)
{
    close();
    setNonBlocking(fd);
    start(fd, Kind::Attached, takeOwnership);
}

void SerialLine::start(int fd, Kind kind, bool own)
{
    m_fd = fd;
    m_kind = kind;
    m_own = own;
    m_readNotifier = new QSocketNotifier(qintptr(fd), QSocketNotifier::Read, this);
    connect(m_readNotifier, &QSocketNotifier::activated, this, &SerialLine::readReady);
    m_writeNotifier = new QSocketNotifier(qintptr(fd), QSocketNotifier::Write, this);
    m_writeNotifier->setEnabled(false);
    connect(m_writeNotifier, &QSocketNotifier::activated, this, &SerialLine::flush);
}

void SerialLine::close()
{
    // deleteLater: close() may run inside a notifier's own signal.
    for (QSocketNotifier *n : {m_readNotifier, m_writeNotifier}) {
        if (n) {
            n->setEnabled(false);
            n->deleteLater();
        }
    }
    m_readNotifier = nullptr;
    m_writeNotifier = nullptr;
    if (m_fd >= 0 && m_own)
        ::close(m_fd);
    if (m_slaveFd >= 0)
        ::close(m_slaveFd);
    m_fd = -1;
    m_slaveFd = -1;
    m_readFailed = false;
    m_kind = Kind::None;
    m_path.clear();
    m_pending.clear();
}

void SerialLine::readReady()
{
    char buf[kReadChunk];
    for (int round = 0; round < kReadsPerWake; ++round) {
        if (m_pending.size() > kPauseReadingAt) {
            // flush() reads on once the far end has taken the output.
            if (m_readNotifier)
                m_readNotifier->setEnabled(false);
            return;
        }
        const ssize_t n = ::read(m_fd, buf, sizeof buf);
        if (n > 0) {
            emit received(QByteArray(buf, int(n)));
            if (m_fd < 0)
                return; // a receiver closed the line
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            return;
        // End of file or EIO: nobody holds the other side; stop polling a dead descriptor.
        const QString why =
            n == 0 ? QStringLiteral("end of file") : systemError(QStringLiteral("read"));
        m_readFailed = true;
        if (m_readNotifier)
            m_readNotifier->setEnabled(false);
        emit failed(why);
        return;
    }
}

void SerialLine::write(const QByteArray &bytes)
{
    if (m_fd < 0)
        return;
    m_pending.append(bytes);
    if (m_pending.size() > kMaxPending)
        m_pending.remove(0, int(m_pending.size()) - kMaxPending);
    flush();
}

void SerialLine::flush()
{
    while (!m_pending.isEmpty() && m_fd >= 0) {
        const ssize_t n = ::write(m_fd, m_pending.constData(), size_t(m_pending.size()));
        if (n > 0) {
            m_pending.remove(0, int(n));
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            break;
        const QString why = systemError(QStringLiteral("write"));
        m_pending.clear();
        emit failed(why);
        break;
    }
    if (m_writeNotifier)
        m_writeNotifier->setEnabled(!m_pending.isEmpty());
    if (m_readNotifier && !m_readFailed)
        m_readNotifier->setEnabled(m_pending.size() <= kPauseReadingAt);
}

} // namespace hv::clocksim
