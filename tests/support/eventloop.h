// SPDX-License-Identifier: MIT
#pragma once

#include <QCoreApplication>

namespace hv::test {

// Lets the event loop go round `rounds` times without waiting for anything. A notifier left
// firing (on a hung-up line, say) runs once in every round, so a test can show that nothing
// more happens without sleeping for a while.
inline void runEventLoopRounds(int rounds = 50)
{
    for (int i = 0; i < rounds; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

} // namespace hv::test
