// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <memory>

namespace hv::app {

// SIGTERM, SIGINT and SIGHUP run `stop` (which closes any open box and the window as its close
// button does: preferences stored, port closed and its lock removed) and end the program, even
// from inside a warning box. A second signal ends the program at once. Nothing happens on
// platforms without them.
class SignalStop
{
public:
    explicit SignalStop(std::function<void()> stop);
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
