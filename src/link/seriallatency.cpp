// SPDX-License-Identifier: MIT
#include "seriallatency.h"

#include <QCoreApplication>

#include <cerrno>
#include <cstring>

namespace hv::link {

namespace {

LowLatencyResult outcomeOf(int error)
{
    switch (error) {
    case ENOTTY: // a pseudo-terminal, or no serial driver at all
    case EINVAL: // a driver without serial settings
    case EPERM:  // a driver that lets only root change its settings
        return {LowLatencyResult::NotSupported, {}};
    default:
        return {LowLatencyResult::Failed,
                QCoreApplication::translate("hv::link::SerialLatency",
                                            "could not ask the driver for low latency: %1")
                    .arg(QString::fromLocal8Bit(std::strerror(error)))};
    }
}

} // namespace

LowLatencyResult requestLowLatency(int fd, const SerialDriverCalls &calls)
{
    bool lowLatency = false;
    if (const int error = calls.readLowLatency(fd, lowLatency))
        return outcomeOf(error);
    if (lowLatency)
        return {LowLatencyResult::AlreadySet, {}};
    if (const int error = calls.setLowLatency(fd))
        return outcomeOf(error);
    return {LowLatencyResult::Set, {}};
}

} // namespace hv::link
