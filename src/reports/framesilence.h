// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <chrono>
#include <optional>

namespace hv::reports {

// When a port's clock goes quiet and when it speaks again, said once each: a clock that stops
// sending must not go unnoticed, nor bring a line a second.
class FrameSilence
{
public:
    using Steady = std::chrono::steady_clock::time_point;
    using Wall = std::chrono::system_clock::time_point;

    // How long an open port may go without a time frame before it is said.
    static constexpr std::chrono::seconds SayAfter{10};

    // The port opened, or opened again; silence is counted from here. Another port than
    // before starts afresh.
    void opened(int port, Steady now, Wall pcNow);
    // The port closed or was lost: silence is not counted while it stays so.
    void closed();
    // A time frame arrived: the words when it ends a silence that was said ("Com1: frames
    // again after 25 s"), else empty.
    QString frame(Steady now, Wall pcNow);
    // The words once the port has been open SayAfter without a frame ("Com1: no frames since
    // 14:07:08 (10 s)"); empty before then, and from then until frames come again.
    QString check(Steady now);
    // How long until check() would speak; empty while it would not (closed, or said).
    std::optional<std::chrono::milliseconds> dueIn(Steady now) const;
    // The silence has been said and no frame has come since.
    bool said() const { return m_said; }

private:
    int m_port = 0;
    bool m_open = false;
    bool m_said = false;
    bool m_spoke = false; // a frame has come since the port was first opened
    // The last frame, or the first open when none has come.
    Steady m_quietSince{};
    Wall m_quietSincePc{};
    Steady m_openedAt{};
};

} // namespace hv::reports
