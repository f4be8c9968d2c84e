// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <optional>

namespace hv::pctime {

// A change of the clock's time that the PC has not followed yet.
struct ClockJump
{
    std::chrono::microseconds size{}; // the new time minus the time held
    // The PC's clock when the first frame of the new time arrived.
    std::chrono::system_clock::time_point pcAt{};
    // How long the new time has held so far, frame after frame.
    std::chrono::steady_clock::duration held{};
    // The time held was the PC's own: the clock has not been followed yet.
    bool fromPc = false;
};

// The clock's time held against the PC's monotonic clock once the PC follows the clock. A
// stuck bit, a damaged byte that repeats or a receiver that loses its fix moves the clock's
// time while every frame still confirms the one before it; only a time that keeps to one line
// for long is followed.
class ClockTimeline
{
public:
    // A frame further than this from the line held is a jump.
    static constexpr std::chrono::milliseconds JumpBeyond{500};
    // How long a new line must hold before the PC follows it: longer than any stuck bit of the
    // seconds (28 s of a wrong time) or of the minutes (28 min) keeps to one wrong line.
    static constexpr std::chrono::seconds LastingTime{2400};
    // "Frame after frame": a new line that goes unseen this long starts its count again.
    static constexpr std::chrono::seconds LongestGap{10};
    // The monotonic clock of a PC nobody disciplines may run this far off the clock's rate (the
    // most the kernel itself corrects): after a silence the line held is that much wider.
    static constexpr double DriftPerSecond = 500e-6;

    enum class Verdict {
        Free,     // no line is held yet: the PC has not followed the clock in this run
        OnLine,   // the frame keeps to the line held
        Jumped,   // off the line, and the new line has not held long enough
        Followed, // the new line has held LastingTime: it is the line from this frame on
    };

    // A measured frame: the clock's time it names (as UTC), when its last byte arrived on the
    // monotonic clock, and what the PC's clock read then.
    Verdict take(std::chrono::system_clock::time_point clockAt,
                 std::chrono::steady_clock::time_point arrived,
                 std::chrono::system_clock::time_point pcAt);
    // The PC was set from, or fed, the frame last taken: its line is the one held from now on.
    void hold();
    // Before the PC follows the clock, the PC's own time stands for the line: its clock read
    // `pcAt` at `arrived`. release() lets it go again.
    void holdPc(std::chrono::system_clock::time_point pcAt,
                std::chrono::steady_clock::time_point arrived);
    void release();
    bool holding() const { return m_line.has_value(); }
    bool holdingPc() const { return m_line && m_fromPc; }
    // The jump waiting to hold; empty while the frames keep to the line.
    std::optional<ClockJump> jump() const;

private:
    // One line: the clock's time minus the monotonic clock, as last seen.
    struct Line
    {
        std::chrono::microseconds value{};
        std::chrono::steady_clock::time_point seen{};
    };
    struct NewLine
    {
        Line line;
        std::chrono::steady_clock::time_point since{};
        std::chrono::system_clock::time_point pcAt{};
        std::chrono::microseconds size{}; // as first seen, so the jump is told in one way
    };

    static bool keepsTo(const Line &line, std::chrono::microseconds value,
                        std::chrono::steady_clock::time_point arrived);

    std::optional<Line> m_line;
    std::optional<NewLine> m_new;
    std::optional<Line> m_last; // the frame last taken
    bool m_fromPc = false;      // the line held is the PC's own time
};

} // namespace hv::pctime
