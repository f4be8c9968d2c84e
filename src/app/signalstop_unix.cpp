// SPDX-License-Identifier: MIT
#include "signalstop.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace hv::app {

namespace {

constexpr int Signals[] = {SIGTERM, SIGINT, SIGHUP};

// The handler may only write: the byte wakes the event loop, which does the work.
int g_wake[2] = {-1, -1};

void onSignal(int)
{
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_wake[1], &byte, 1);
    errno = saved;
}

void setHandler(void (*handler)(int))
{
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int s : Signals)
        ::sigaction(s, &action, nullptr);
}

} // namespace

struct SignalStop::Private
{
    std::unique_ptr<QSocketNotifier> notifier;
    bool stopped = false;
};

SignalStop::SignalStop(std::function<void()> stop)
    : d(std::make_unique<Private>())
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_wake) != 0)
        return;
    for (int fd : g_wake)
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    ::fcntl(g_wake[1], F_SETFL, O_NONBLOCK); // a burst of signals must not block the handler
    d->notifier = std::make_unique<QSocketNotifier>(qintptr(g_wake[0]), QSocketNotifier::Read);
    QObject::connect(d->notifier.get(), &QSocketNotifier::activated, d->notifier.get(),
                     [this, stop] {
                         char byte = 0;
                         [[maybe_unused]] const ssize_t n = ::read(g_wake[0], &byte, 1);
                         if (d->stopped)
                             return;
                         d->stopped = true;
                         setHandler(SIG_DFL);
                         stop();
                         // Ends every event loop, a warning box's too.
                         QCoreApplication::exit(0);
                     });
    setHandler(onSignal);
}

SignalStop::~SignalStop()
{
    if (!d->notifier)
        return;
    setHandler(SIG_DFL);
    d->notifier.reset();
    ::close(g_wake[0]);
    ::close(g_wake[1]);
    g_wake[0] = g_wake[1] = -1;
}

bool SignalStop::stopped() const
{
    return d->stopped;
}

} // namespace hv::app
