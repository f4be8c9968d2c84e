// SPDX-License-Identifier: MIT
#include "frametally.h"

#include "eventlog.h"
#include "wiretext.h"

#include <QCoreApplication>
#include <QDateTime>

namespace hv::eventlog {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("hv::eventlog", text);
}

std::int64_t minuteOf(std::chrono::system_clock::time_point t)
{
    return std::chrono::floor<std::chrono::minutes>(t).time_since_epoch().count();
}

// "14:08" in the PC's zone for a minute count.
QString localMinute(std::int64_t minute)
{
    return QDateTime::fromSecsSinceEpoch(minute * 60, Qt::LocalTime)
        .toString(QStringLiteral("HH:mm"));
}

} // namespace

FrameTally::FrameTally(EventLog &log)
    : m_log(log)
{}

void FrameTally::frame(const link::TimePayload &payload, bool damaged, bool late)
{
    poll();
    const std::int64_t minute = minuteOf(m_log.now());
    if (m_frames == 0)
        m_minute = minute;
    ++m_frames;
    if (damaged)
        ++m_damaged;
    if (late)
        ++m_late;
    if (m_wire) {
        const QString text = timeFrameText(payload, m_satellitesJudged);
        m_log.wire(late ? text + tr(", late") : text);
    }
}

void FrameTally::poll()
{
    // Any other minute closes this one, an earlier one too: the program may itself have set
    // the PC's clock back.
    if (m_frames > 0 && minuteOf(m_log.now()) != m_minute)
        write(false);
}

void FrameTally::flush()
{
    // A minute that is over is told whole.
    poll();
    if (m_frames > 0)
        write(true);
}

void FrameTally::write(bool partial)
{
    QString text = m_frames == 1 ? tr("1 time frame") : tr("%1 time frames").arg(m_frames);
    text += partial ? tr(" since %1").arg(localMinute(m_minute))
                    : tr(" in the minute to %1").arg(localMinute(m_minute + 1));
    if (m_damaged > 0)
        text += tr(", %1 damaged").arg(m_damaged);
    if (m_late > 0)
        text += tr(", %1 late").arg(m_late);
    const bool trouble = m_damaged > 0 || (m_late > 0 && m_late * LateShare >= m_frames);
    m_frames = m_damaged = m_late = 0;
    m_minute = -1;
    m_log.add(trouble ? Kind::Warning : Kind::Info, text);
}

} // namespace hv::eventlog
