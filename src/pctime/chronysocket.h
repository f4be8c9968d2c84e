// SPDX-License-Identifier: MIT
#pragma once

#include "chronyfeed.h"

namespace hv::pctime {

// The real sender: one Unix datagram socket, one sendto per sample and never a connect, so a
// chronyd restarted (a new socket at the same path) is reached without opening anything anew.
// Sends never wait: a chronyd that stopped reading gives EAGAIN rather than a frozen window.
// On Windows every send answers that chrony cannot be fed there.
class ChronySocketSender : public ChronySender
{
public:
    ChronySocketSender();
    ~ChronySocketSender() override;
    ChronySocketSender(const ChronySocketSender &) = delete;
    ChronySocketSender &operator=(const ChronySocketSender &) = delete;

    SendOutcome send(const QString &path, std::chrono::system_clock::time_point tv,
                     double offsetSeconds) override;

private:
    int m_fd = -1;
    int m_openError = 0; // why the socket could not be made, tried again on the next send
};

} // namespace hv::pctime
