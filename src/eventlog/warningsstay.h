// SPDX-License-Identifier: MIT
#pragma once

#include "eventlog.h"

#include <QFlags>
#include <QString>

#include <chrono>
#include <optional>

namespace hv::eventlog {

// What a warning is about, and what a success answers: a success on the subject of the warning
// the status line shows means the trouble it told of is over.
enum class Subject {
    Port = 1,      // the serial port: lost, refused; opened, frames again
    DstFile = 2,   // the DST file: refused, its folder gone; the table sent
    ClockDate = 4, // the clock's date: before this program; a date sent, the PC set from it
    PcClock = 8,   // the PC's clock: not set; set
};
Q_DECLARE_FLAGS(Subjects, Subject)
Q_DECLARE_OPERATORS_FOR_FLAGS(Subjects)

// Decides what the status line shows, so a warning is read before routine news replaces it:
// a routine line does not replace a warning less than a minute old (it still goes to the
// log), unless it is a success on the warning's own subject, which replaces it at once; and a
// warning stays "unseen" (the status row's mark) until the log has been looked at, whatever
// replaced it. Ages are counted on the steady clock, since the program itself may step the
// PC's.
class WarningsStay
{
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::seconds Hold{60};

    // Whether a line of `kind` goes on the status line now. A warning always does; a routine
    // line that does not is kept, and release() hands the last one over once the warning's
    // minute is past. `subjects`: what a warning is about, or what a success answers.
    bool offer(Kind kind, const QString &text, Clock::time_point now, Subjects subjects = {});
    // The routine line held back by a warning whose minute is over, once; empty otherwise.
    std::optional<QString> release(Clock::time_point now);

    bool unseenWarning() const { return m_unseen; }
    // A warning went to the log without the status line (a minute's damaged frames): it
    // wants looking at all the same.
    void warningLogged() { m_unseen = true; }
    // The log was shown: the mark goes.
    void seen() { m_unseen = false; }

private:
    bool holding(Clock::time_point now) const;

    std::optional<Clock::time_point> m_warningShown;
    Subjects m_warningAbout;
    std::optional<QString> m_held;
    bool m_unseen = false;
};

} // namespace hv::eventlog
