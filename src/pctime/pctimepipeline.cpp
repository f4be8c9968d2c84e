// SPDX-License-Identifier: MIT
#include "pctimepipeline.h"

#include <cmath>

namespace hv::pctime {

namespace {

using std::chrono::microseconds;

double toMs(microseconds d)
{
    return static_cast<double>(d.count()) / 1000.0;
}

} // namespace

PcTimePipeline::PcTimePipeline(QDate buildDay, ChronySender &sender, ClockReadings now)
    : m_keeper(buildDay, std::move(now))
    , m_chrony(m_sender, QString::fromLatin1(DefaultChronySocket))
{
    m_sender.to = &sender;
}

void PcTimePipeline::setReadings(ClockReadings now)
{
    m_keeper.setReadings(std::move(now));
}

void PcTimePipeline::setSender(ChronySender &sender)
{
    m_sender.to = &sender;
}

bool PcTimePipeline::arrived(const link::TimePayload &payload,
                             std::chrono::steady_clock::time_point at)
{
    m_lastArrival = at;
    m_lastLateBy = m_arrivals.take(at);
    if (EarliestArrival::late(m_lastLateBy))
        m_history.noteLate(at);
    return m_confirmation.confirm(payload, at);
}

const Measurement &PcTimePipeline::take(const reports::ClockReport &frame, bool confirmed,
                                        const link::Instant &asOf)
{
    m_fedLast = false;
    m_chronyChanged = false;
    m_notFed.clear();
    // The lateness judged when the frame arrived, if this is that frame.
    const auto lateBy = asOf.monotonic == m_lastArrival ? m_lastLateBy : std::nullopt;
    const Measurement &m = m_keeper.take(frame, confirmed, asOf, lateBy);
    if (!m.measured()) {
        // A time the PC's zone skips is no instant at all.
        if (!m.at.refusal.isEmpty())
            m_notFed = m.at.refusal;
        return m;
    }
    // A date before this program or far after it is neither plotted nor fed, whatever the PC
    // reads, nor a time not proven yet, whatever it looks like, nor two zones apart from a PC
    // that keeps its own (the time would be right, and the PC's zone wrong).
    const QString refused = m_keeper.dateRefusal();
    if (!refused.isEmpty()) {
        m_notFed = refused;
        return m;
    }
    if (m.jump) {
        m_notFed = jumpText(*m.jump);
        return m;
    }
    if (m.zones() && !m.pcUnset) {
        m_notFed = pcMinusClockWords(m, m_keeper.clockZone());
        return m;
    }
    const auto clockTime =
        m.at.pcAtArrival +
        std::chrono::duration_cast<std::chrono::system_clock::duration>(*m.at.offset);
    // People read the PC minus the clock; chrony's sample carries the clock minus the PC.
    OffsetPoint point{asOf.monotonic, m.at.pcAtArrival, clockTime, -toMs(*m.at.offset),
                      OffsetUse::Measured};
    if (m_mode == PcTimeMode::FeedChrony) {
        // However far the PC is off: chrony's own makestep and maxchange say what it does
        // with a large offset.
        m_chronyChanged = m_chrony.send(m.at.pcAtArrival, toMs(*m.at.offset) / 1000.0);
        m_fedLast = true;
        point.use = OffsetUse::Fed;
    } else if (m.mismatch()) {
        // A step the user is asked about is no offset to plot.
        return m;
    }
    m_history.add(point);
    return m;
}

std::optional<HeldBack> PcTimePipeline::heldBack() const
{
    const Measurement &m = m_keeper.last();
    if (!m.measured() || !m.jump)
        return std::nullopt;
    return HeldBack{jumpText(*m.jump),
                    std::chrono::duration_cast<std::chrono::seconds>(m.jump->heldFor),
                    m.jump->provenWithin};
}

void PcTimePipeline::stepped()
{
    m_keeper.stepped();
    m_history.markLast(OffsetUse::Stepped);
}

QString pcMinusClockText(const Measurement &m)
{
    if (!m.measured())
        return QString();
    const microseconds pcMinusClock = -*m.at.offset;
    if (m.mismatch())
        return spanText(pcMinusClock) +
               (pcMinusClock.count() > 0 ? QStringLiteral(" ahead") : QStringLiteral(" behind"));
    const double ms = toMs(pcMinusClock);
    const QString sign = ms >= 0 ? QStringLiteral("+") : QString();
    if (std::abs(ms) < 1000)
        return sign + QString::number(ms, 'f', 1) + QStringLiteral(" ms");
    return sign + QString::number(ms / 1000, 'f', 3) + QStringLiteral(" s");
}

QString pcMinusClockWords(const Measurement &m, std::optional<int> clockZone)
{
    if (!m.measured())
        return QString();
    const microseconds offset = *m.at.offset;
    if (m.mismatch()) {
        QString words = pcAgainstClock(offset, m.apart);
        const QString zones = zoneMismatch(offset, clockZone, m.at.pcAtArrival);
        if (!zones.isEmpty())
            words += QStringLiteral(": their time zones differ (%1)").arg(zones);
        return words;
    }
    const double ms = std::abs(toMs(offset));
    const QString amount = ms < 1000 ? QString::number(ms, 'f', 1) + QStringLiteral(" ms")
                                     : QString::number(ms / 1000, 'f', 3) + QStringLiteral(" s");
    if (offset.count() == 0)
        return QStringLiteral("the PC's clock agrees with the master clock");
    return QStringLiteral("the PC's clock is %1 %2 the master clock")
        .arg(amount, offset.count() < 0 ? QStringLiteral("ahead of") : QStringLiteral("behind"));
}

} // namespace hv::pctime
