// SPDX-License-Identifier: MIT
#include "chronysocket.h"

#include <QCoreApplication>

#include <cerrno>

namespace hv::reports {

ChronySocketSender::ChronySocketSender() = default;

ChronySocketSender::~ChronySocketSender() = default;

SendOutcome ChronySocketSender::send(const QString &, std::chrono::system_clock::time_point, double)
{
    return {ENOSYS, QCoreApplication::translate("hv::reports::ChronyFeed",
                                                "feeding chrony is not available on Windows")};
}

} // namespace hv::reports
