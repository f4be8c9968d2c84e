// SPDX-License-Identifier: MIT
#include "warningsstay.h"

#include <utility>

namespace hv::eventlog {

// Decides by the age of the last warning whether a routine line shows or waits: offer() keeps the
// newest one, and release() hands it over once 60 s have passed, since exactly 60 s no longer
// holds.
bool WarningsStay::holding(Clock::time_point now) const
{
    return m_warningShown && now - *m_warningShown < Hold;
}

bool WarningsStay::offer(Kind kind, const QString &text, Clock::time_point now, Subjects subjects)
{
    if (kind == Kind::Warning) {
        m_warningShown = now;
        m_warningAbout = subjects;
        // A routine line older than this warning must not come up after it.
        m_held.reset();
        m_unseen = true;
        return true;
    }
    // A line without subjects shares no bit with the warning, so it waits.
    if (holding(now) && !(m_warningAbout & subjects)) {
        m_held = text;
        return false;
    }
    m_warningShown.reset();
    m_held.reset();
    return true;
}

std::optional<QString> WarningsStay::release(Clock::time_point now)
{
    if (!m_held || holding(now))
        return std::nullopt;
    m_warningShown.reset();
    return std::exchange(m_held, std::nullopt);
}

} // namespace hv::eventlog
