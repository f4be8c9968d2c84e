// SPDX-License-Identifier: MIT
#include "framesilence.h"

#include "common/localtime.h"

#include <algorithm>

namespace hv::reports {

namespace {

using namespace std::chrono;

QString timeOfDay(FrameSilence::Wall t)
{
    return localText(t).mid(11);
}

} // namespace

void FrameSilence::opened(int port, Steady now, Wall pcNow)
{
    if (port != m_port) {
        m_port = port;
        m_said = false;
        m_spoke = false;
        m_quietSince = now;
        m_quietSincePc = pcNow;
    }
    m_open = true;
    m_openedAt = now;
}

void FrameSilence::closed()
{
    m_open = false;
}

QString FrameSilence::frame(Steady now, Wall pcNow)
{
    QString words;
    if (m_said) {
        const auto gap = duration_cast<seconds>(now - m_quietSince + milliseconds(500)).count();
        words =
            m_spoke
                ? QStringLiteral("Com%1: frames again after %2 s").arg(m_port).arg(gap)
                : QStringLiteral("Com%1: first frames %2 s after it opened").arg(m_port).arg(gap);
        m_said = false;
    }
    m_spoke = true;
    m_quietSince = now;
    m_quietSincePc = pcNow;
    return words;
}

std::optional<milliseconds> FrameSilence::dueIn(Steady now) const
{
    if (!m_open || m_said)
        return std::nullopt;
    // A port that was closed meanwhile gets its full while again from its reopening.
    const Steady due = std::max(m_quietSince, m_openedAt) + SayAfter;
    return std::max(milliseconds(0), ceil<milliseconds>(due - now));
}

QString FrameSilence::check(Steady now)
{
    const auto due = dueIn(now);
    if (!due || due->count() > 0)
        return QString();
    m_said = true;
    const auto quiet = duration_cast<seconds>(now - m_quietSince).count();
    const QString since = timeOfDay(m_quietSincePc);
    return m_spoke ? QStringLiteral("Com%1: no frames since %2 (%3 s)")
                         .arg(m_port)
                         .arg(since)
                         .arg(quiet)
                   : QStringLiteral("Com%1: no frames since it opened at %2 (%3 s)")
                         .arg(m_port)
                         .arg(since)
                         .arg(quiet);
}

} // namespace hv::reports
