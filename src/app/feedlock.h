// SPDX-License-Identifier: MIT
#pragma once

#include "common/status.h"

#include <QString>

namespace hv::app {

// One feed per chrony socket: two feeds into one socket would give chrony two samples a second
// from one clock. The lock is a file in the lock folder named after the socket's path, held
// while the feed runs (the system lets go of it when the process ends, however it ends) and
// removed when the feed stops.
class FeedLock
{
public:
    FeedLock() = default;
    ~FeedLock();
    FeedLock(const FeedLock &) = delete;
    FeedLock &operator=(const FeedLock &) = delete;

    // Takes the lock of `socketPath` for the feed reading `port` ("Com1"). Fails, naming the
    // feed that holds it, when another feed already feeds that socket.
    Status take(const QString &socketPath, const QString &port);
    // Why no lock is held although take() succeeded (no lock folder, say); empty when it is.
    QString problem() const { return m_problem; }
    QString file() const { return m_file; }
    // Removes the file and lets go of the lock.
    void release();

private:
    int m_fd = -1;
    QString m_file;
    QString m_problem;
};

} // namespace hv::app
