// SPDX-License-Identifier: MIT
// The window's side of keeping the PC's time: each time frame handed to the keeper, due updates
// made, asked about or held, one box per trouble, and a word in the window when updates stop.
#include "panel/hv7panel.h"

#include "panel/warnings.h"
#include "reports/pcclock.h"

#include <QCheckBox>
#include <QLabel>
#include <QLoggingCategory>

// Off unless asked for (QT_LOGGING_RULES="horavane.pcclock.debug=true"): what became of each
// due PC clock update, for checking a line's health from outside.
Q_LOGGING_CATEGORY(lcPcClock, "horavane.pcclock", QtWarningMsg)

namespace hv::panel {

namespace {

QString stepText(std::chrono::microseconds step)
{
    const double s = static_cast<double>(step.count()) / 1e6;
    return (s >= 0 ? QStringLiteral("+") : QString()) + QString::number(s, 'f', 3) +
           QStringLiteral(" s");
}

// Troubles that stay the same trouble from frame to frame whatever the date they name.
QString troubleKey(reports::Hold hold, const QString &text)
{
    switch (hold) {
    case reports::Hold::BeforeBuild:
        return QStringLiteral("before the build");
    case reports::Hold::NoLocalTime:
        return QStringLiteral("no such local time");
    default:
        return text;
    }
}

} // namespace

void Hv7Panel::pcClockFrame(bool due)
{
    if (due && UpdateEnable->isChecked())
        m_updatePending = true;
    if (m_updatePending) {
        if (UpdateEnable->isChecked())
            updatePcClock();
        else
            m_updatePending = false;
    }
    if (!UpdateEnable->isChecked())
        return;
    // Three periods without an update: the window says since when, and why, without a box.
    if (++m_framesWithoutUpdate >= 3 * std::max<int>(UpdateRate, 1) && m_notUpdated.isEmpty()) {
        const QString why = m_heldBecause.isEmpty() ? tr("no update has come due") : m_heldBecause;
        m_notUpdated =
            tr("The PC clock has not been updated since %1: %2").arg(m_updatesSince, why);
        say(m_notUpdated);
        refreshDisplayTips();
    }
}

void Hv7Panel::updatePcClock()
{
    const reports::UpdateDecision d = m_keeper.decide();
    switch (d.action) {
    case reports::UpdateAction::Wait:
        // The update stays due: the next frame that qualifies makes it.
        qCDebug(lcPcClock) << "deferred:" << d.text;
        if (d.hold == reports::Hold::Unsettled)
            say(tr("PC clock: %1").arg(d.text));
        pcClockHeld(d.text);
        return;
    case reports::UpdateAction::Refuse:
        m_updatePending = false;
        qCDebug(lcPcClock) << "refused:" << d.text;
        pcClockHeld(d.text);
        if (d.hold != reports::Hold::LeftAlone)
            pcClockTrouble(troubleKey(d.hold, d.text), d.text);
        return;
    case reports::UpdateAction::Ask: {
        m_updatePending = false;
        qCDebug(lcPcClock) << "asked:" << stepText(d.step);
        const bool set = m_warnings.ask(d.text, tr("Set the PC clock"), tr("Leave it"));
        // A stop signal may have closed the window while the question was open.
        if (m_shutDown)
            return;
        if (!set) {
            m_keeper.leaveAlone(d.step);
            const QString left =
                tr("left alone as you asked: %1").arg(reports::pcAgainstClock(d.step));
            say(tr("PC clock %1").arg(left));
            pcClockHeld(left);
            return;
        }
        break;
    }
    case reports::UpdateAction::Step:
        m_updatePending = false;
        break;
    }

    const Status stepped = m_pcClock.stepBy(d.step);
    if (!stepped.ok()) {
        qCDebug(lcPcClock) << "refused:" << stepped.description();
        pcClockHeld(stepped.description());
        pcClockTrouble(stepped.description(), stepped.description());
        return;
    }
    qCDebug(lcPcClock) << "stepped:" << stepText(d.step);
    pcClockMade(d.step);
}

void Hv7Panel::pcClockMade(std::chrono::microseconds step)
{
    m_keeper.stepped();
    m_pcTroubles.clear();
    m_framesWithoutUpdate = 0;
    m_heldBecause.clear();
    m_updatesSince = timeOfDayNow();
    say(tr("PC clock set, %1").arg(stepText(step)));
    if (!m_notUpdated.isEmpty()) {
        m_notUpdated.clear();
        refreshDisplayTips();
    }
}

void Hv7Panel::pcClockHeld(const QString &why)
{
    m_heldBecause = why;
}

void Hv7Panel::pcClockTrouble(const QString &key, const QString &text)
{
    // Written to the status line every time, boxed once per trouble.
    say(text);
    if (m_pcTroubles.begins(key))
        m_warnings.warn(text);
}

void Hv7Panel::updateSwitched(bool on)
{
    // Switching on asks afresh: what was left alone is asked about again, and a trouble that
    // is still there is shown again.
    m_framesWithoutUpdate = 0;
    m_heldBecause.clear();
    m_notUpdated.clear();
    m_updatesSince = timeOfDayNow();
    if (on) {
        m_keeper.restart();
        m_pcTroubles.clear();
    }
    refreshDisplayTips();
}

} // namespace hv::panel
