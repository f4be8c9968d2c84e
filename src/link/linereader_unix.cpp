// SPDX-License-Identifier: MIT
#include "linereader.h"

#include <QCoreApplication>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#if defined(__linux__)
#include <pthread.h>
#endif

namespace hv::link {

namespace {

// A second at 9600 baud: more than the line can bring between two wake-ups.
constexpr size_t ReadSize = 1024;

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString hungUp()
{
    return QCoreApplication::translate("hv::link::LineReader", "the device hung up");
}

long long currentThreadId()
{
#if defined(__linux__)
    return static_cast<long long>(::gettid());
#else
    return 0;
#endif
}

// The port is held exclusively (TIOCEXCL) by the writer, which keeps out every later open, the
// reader's own too: lifted for the moment the reader opens its descriptor.
int openBeside(int writer, const QString &device, int &error)
{
#ifdef TIOCNXCL
    ::ioctl(writer, TIOCNXCL);
#endif
    const int fd =
        ::open(QFile::encodeName(device).constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    error = errno;
#ifdef TIOCEXCL
    ::ioctl(writer, TIOCEXCL);
#endif
    (void)writer;
    return fd;
}

// A port opened for writing only has its receiver left as it was found: switched on here.
int enableReceiver(int fd)
{
    termios tio{};
    if (::tcgetattr(fd, &tio) != 0)
        return errno;
    if ((tio.c_cflag & CREAD) != 0)
        return 0;
    tio.c_cflag |= CREAD;
    return ::tcsetattr(fd, TCSANOW, &tio) == 0 ? 0 : errno;
}

} // namespace

LineReader::~LineReader()
{
    stop();
}

Status LineReader::start(int writer, const QString &device, std::chrono::nanoseconds byteTime,
                         ReaderEvents events)
{
    stop();
    int error = 0;
    m_fd = openBeside(writer, device, error);
    if (m_fd < 0)
        return Status::failure(systemError(error));
    if ((error = enableReceiver(m_fd)) != 0 || ::pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        if (error == 0)
            error = errno;
        ::close(m_fd);
        m_fd = -1;
        return Status::failure(systemError(error));
    }
    m_events = std::move(events);
    m_byteTime = byteTime;
    std::promise<void> started;
    std::future<void> ready = started.get_future();
    m_running = true;
    m_thread = std::thread([this, &started] {
        m_threadId = currentThreadId();
#if defined(__linux__)
        ::pthread_setname_np(::pthread_self(), "horavane-reader");
#endif
        m_priority = makeRealtimeDirectly(m_threadId);
        started.set_value();
        run();
    });
    ready.wait();
    return Status::success();
}

void LineReader::stop()
{
    if (m_thread.joinable()) {
        const char stop = 1;
        (void)!::write(m_wake[1], &stop, 1);
        m_thread.join();
    }
    for (int *fd : {&m_fd, &m_wake[0], &m_wake[1]}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
    m_running = false;
    m_priority = {};
    m_threadId = 0;
}

Status LineReader::discard()
{
    if (!m_running)
        return Status::failure(QStringLiteral("the port is not open"));
    const std::lock_guard<std::mutex> lock(m_reading);
    if (::tcflush(m_fd, TCIFLUSH) != 0)
        return Status::failure(systemError(errno));
    ++m_round;
    return Status::success();
}

void LineReader::run()
{
    char buffer[ReadSize];
    for (;;) {
        pollfd fds[2] = {{m_fd, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            m_events.failed(systemError(errno));
            break;
        }
        if (fds[1].revents != 0)
            break;
        ssize_t n = 0;
        int error = 0;
        Instant returned;
        quint64 round = 0;
        {
            const std::lock_guard<std::mutex> lock(m_reading);
            n = ::read(m_fd, buffer, sizeof buffer);
            returned = Instant::now();
            error = errno;
            round = m_round;
        }
        if (n > 0) {
            m_events.read(QByteArray(buffer, n), {returned, m_byteTime}, round);
            continue;
        }
        // Bytes waiting are read before a hang-up is taken for one.
        const short seen = fds[0].revents;
        if ((seen & POLLHUP) != 0) {
            m_events.failed(hungUp());
            break;
        }
        if ((seen & (POLLERR | POLLNVAL)) != 0 ||
            (n < 0 && error != EAGAIN && error != EWOULDBLOCK && error != EINTR)) {
            m_events.failed(n < 0 ? systemError(error)
                                  : QCoreApplication::translate("hv::link::LineReader",
                                                                "the port reports an error"));
            break;
        }
        // Nothing after all: another reader of the terminal took the bytes.
    }
    m_running = false;
}

} // namespace hv::link
