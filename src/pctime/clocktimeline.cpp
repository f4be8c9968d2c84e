// SPDX-License-Identifier: MIT
#include "clocktimeline.h"

#include <algorithm>
#include <cmath>

namespace hv::pctime {

namespace {

using std::chrono::duration_cast;
using std::chrono::microseconds;
using std::chrono::steady_clock;
using std::chrono::system_clock;

microseconds magnitude(microseconds d)
{
    return d.count() < 0 ? -d : d;
}

} // namespace

bool ClockTimeline::keepsTo(const Line &line, microseconds value, steady_clock::time_point arrived)
{
    // The tolerance grows with the silence: 100 s after the line was last seen it is 500 ms + 100
    // * 500 us = 550 ms. A negative interval counts as zero, so it can't narrow the tolerance
    // below JumpBeyond.
    const double since = std::chrono::duration<double>(arrived - line.seen).count();
    const auto drift = microseconds(std::llround(std::max(since, 0.0) * DriftPerSecond * 1e6));
    return magnitude(value - line.value) <= microseconds(JumpBeyond) + drift;
}

ClockTimeline::Verdict ClockTimeline::take(system_clock::time_point clockAt,
                                           steady_clock::time_point arrived,
                                           system_clock::time_point pcAt)
{
    // The two clocks' epochs differ, but only the difference's changes matter.
    const microseconds value = duration_cast<microseconds>(clockAt.time_since_epoch()) -
                               duration_cast<microseconds>(arrived.time_since_epoch());
    // Recorded before any verdict, even for a frame that is off the line, so that hold() can adopt
    // exactly this frame afterwards.
    m_last = Line{value, arrived};
    if (!m_line)
        return Verdict::Free;
    if (keepsTo(*m_line, value, arrived)) {
        // Followed frame by frame, so the PC's drift never adds up; the old line coming back
        // ends any wait for a new one.
        m_line = Line{value, arrived};
        m_new.reset();
        return Verdict::OnLine;
    }
    // The candidate is compared with its own latest frame and moves along with it, while `since`,
    // `pcAt` and `size` stay from its first. A gap over LongestGap or a third time replaces it and
    // starts the count at zero.
    if (m_new && arrived - m_new->line.seen <= LongestGap && keepsTo(m_new->line, value, arrived))
        m_new->line = Line{value, arrived};
    else
        m_new = NewLine{Line{value, arrived}, arrived, pcAt, value - m_line->value};
    // The frame that starts a candidate has held for zero time, so it is always Jumped; the first
    // matching frame 2400 s or more after it is Followed.
    if (arrived - m_new->since < LastingTime)
        return Verdict::Jumped;
    m_line = m_new->line;
    m_new.reset();
    m_fromPc = false;
    return Verdict::Followed;
}

void ClockTimeline::hold()
{
    if (!m_last)
        return;
    m_line = m_last;
    m_new.reset();
    m_fromPc = false;
}

void ClockTimeline::holdPc(system_clock::time_point pcAt, steady_clock::time_point arrived)
{
    // Same subtraction as in take(), so the next frame's value can be compared with this one
    // directly.
    m_line = Line{duration_cast<microseconds>(pcAt.time_since_epoch()) -
                      duration_cast<microseconds>(arrived.time_since_epoch()),
                  arrived};
    m_new.reset();
    m_fromPc = true;
}

void ClockTimeline::release()
{
    // m_last is left alone, so a hold() after this still takes up the last frame seen.
    m_line.reset();
    m_new.reset();
    m_fromPc = false;
}

std::optional<ClockJump> ClockTimeline::jump() const
{
    if (!m_line || !m_new)
        return std::nullopt;
    // The time held runs to the candidate's latest frame, not to the present, so it stands still
    // while no frames come.
    return ClockJump{m_new->size, m_new->pcAt, m_new->line.seen - m_new->since, m_fromPc};
}

} // namespace hv::pctime
