// SPDX-License-Identifier: MIT
#pragma once

#include <memory>

class QWidget;

namespace hv::app {

// SIGTERM, SIGINT and SIGHUP close the window as its close button does (preferences stored,
// port closed and its lock removed) and end the program, even from inside a warning box. A
// second signal ends the program at once. Nothing happens on platforms without them.
class SignalStop
{
public:
    explicit SignalStop(QWidget &window);
    ~SignalStop();
    SignalStop(const SignalStop &) = delete;
    SignalStop &operator=(const SignalStop &) = delete;

    // True once a signal has closed the window; start-up may have been under way.
    bool stopped() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace hv::app
