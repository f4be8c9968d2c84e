// SPDX-License-Identifier: MIT
#include "chronysocket.h"

#include <QCoreApplication>

#include <cerrno>

namespace hv::pctime {

ChronySocketSender::ChronySocketSender() = default;

ChronySocketSender::~ChronySocketSender() = default;

// Touches neither its arguments nor m_fd, which stays -1, so the defaulted destructor has nothing
// to close; ENOSYS comes back on every call.
SendOutcome ChronySocketSender::send(const QString &, std::chrono::system_clock::time_point, double)
{
    return {ENOSYS, QCoreApplication::translate("hv::pctime::ChronyFeed",
                                                "feeding chrony is not available on Windows")};
}

} // namespace hv::pctime
