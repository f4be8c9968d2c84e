// SPDX-License-Identifier: MIT
#pragma once

#include "link/receivewindow.h"

#include <cstdint>

namespace hv::eventlog {

class EventLog;

// The clock's time frames, a line a minute rather than a line a second: "60 time frames in the
// minute to 14:08", with the damaged and late ones counted when there are any. With the wire
// view on, each frame is also a wire line of its own. The minute is the PC's, read from the
// log's clock whenever a frame comes or poll() is called: there is no timer here.
//
// The line is a warning when the minute had a damaged frame (a fault on the line) or when a
// quarter or more of its frames came late; a few late frames are a busy PC's everyday lot and
// cost an update no more than a second's wait, so they are a note.
class FrameTally
{
public:
    // Late frames make a warning from one in this many.
    static constexpr int LateShare = 4;

    explicit FrameTally(EventLog &log);

    void setWireDetail(bool on) { m_wire = on; }
    // The clock's model reports a satellite count (models::satellitesJudged()): a count above
    // any receiver's is then a damaged byte. Off until a settings report names the model.
    void setSatellitesJudged(bool judged) { m_satellitesJudged = judged; }

    // A time frame was detected, with the intake's verdict on it: damaged (its fields cannot
    // be a clock's), late (it came later than the clock's second allows).
    void frame(const link::TimePayload &payload, bool damaged, bool late);
    // Writes the count of a minute the PC's clock has left; call it from a regular event
    // (the panel's tick, the feed's silence check) so the last minute before a silence is told.
    void poll();
    // Writes what has been counted so far (the program is stopping, the clock fell silent): as
    // a part of its minute while that lasts, whole once it is over.
    void flush();

private:
    void write(bool partial);

    EventLog &m_log;
    bool m_wire = false;
    bool m_satellitesJudged = false;
    // The minute being counted, in minutes since 1970 (UTC); -1: nothing counted.
    std::int64_t m_minute = -1;
    int m_frames = 0;
    int m_damaged = 0;
    int m_late = 0;
};

} // namespace hv::eventlog
