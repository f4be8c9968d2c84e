// SPDX-License-Identifier: MIT
#include "feedlock.h"

namespace hv::app {

// chrony is not fed on Windows (the sender says so): there is no socket to share.
FeedLock::~FeedLock() = default;

Status FeedLock::take(const QString &socketPath, const QString &port)
{
    Q_UNUSED(socketPath);
    Q_UNUSED(port);
    return Status::success();
}

void FeedLock::release() {}

} // namespace hv::app
