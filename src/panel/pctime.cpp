// SPDX-License-Identifier: MIT
// The window's side of keeping the PC's time: each time frame handed to the keeper, due updates
// made, asked about or held, one box per trouble, and a word in the window when updates stop.
#include "panel/hv7panel.h"

#include "common/localtime.h"
#include "link/seriallink.h"
#include "panel/pcclockwindow.h"
#include "panel/warnings.h"
#include "pctime/offsetstatistics.h"
#include "pctime/pcclock.h"
#include "prefs/preferences.h"

#include <QCheckBox>
#include <QLabel>
#include <QLoggingCategory>
#include <QPushButton>

#include <cmath>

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
QString troubleKey(pctime::Hold hold, const QString &text)
{
    switch (hold) {
    case pctime::Hold::BeforeBuild:
        return QStringLiteral("before the build");
    case pctime::Hold::NoLocalTime:
        return QStringLiteral("no such local time");
    case pctime::Hold::Jumped:
        // One jump from its first frame on, however long it has held.
        return text.section(QLatin1Char(';'), 0, 0);
    default:
        return text;
    }
}

} // namespace

void Hv7Panel::pcClockFrame(bool due)
{
    // chrony keeps the PC's clock: the frame was fed to it, and the panel steps nothing.
    if (m_time.mode() == pctime::PcTimeMode::FeedChrony) {
        m_updatePending = false;
        if (m_time.chronyChanged())
            chronyStateChanged();
        // A frame chrony must not be given is said once, on the status line, until one is fed.
        const QString notFed = m_time.notFedBecause();
        if (!notFed.isEmpty() && m_pcTroubles.begins(QStringLiteral("not fed")))
            say(tr("Not fed to chrony: %1").arg(notFed));
        else if (m_time.fedLast())
            m_pcTroubles.clear();
        if (m_time.fedLast() && m_time.keeper().last().jumpHeld)
            say(tr("PC clock: %1").arg(pctime::jumpHeldText()));
        return;
    }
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
    const pctime::UpdateDecision d = m_time.keeper().decide();
    // Why an update waits is logged once per reason while it stays due.
    if (d.action != pctime::UpdateAction::Wait)
        m_waitLogged = pctime::Hold::None;
    switch (d.action) {
    case pctime::UpdateAction::Wait:
        // The update stays due: the next frame that qualifies makes it.
        qCDebug(lcPcClock) << "deferred:" << d.text;
        if (d.hold != pctime::Hold::Jumped && d.hold != m_waitLogged)
            m_log.info(tr("PC clock update waits: %1").arg(d.text));
        m_waitLogged = d.hold;
        // A jump is said once; its count goes on in the PC Clock window.
        if (d.hold == pctime::Hold::Jumped && m_pcTroubles.begins(troubleKey(d.hold, d.text)))
            say(tr("PC clock: %1").arg(d.text));
        m_heldBecause = d.text;
        return;
    case pctime::UpdateAction::Refuse:
        m_updatePending = false;
        qCDebug(lcPcClock) << "refused:" << d.text;
        m_heldBecause = d.text;
        if (d.hold != pctime::Hold::LeftAlone)
            pcClockTrouble(troubleKey(d.hold, d.text), d.text);
        return;
    case pctime::UpdateAction::Ask: {
        m_updatePending = false;
        qCDebug(lcPcClock) << "asked:" << stepText(d.step);
        const bool set = m_warnings.ask(d.text, tr("Set the PC clock"), tr("Leave it"));
        // A stop signal may have closed the window while the question was open.
        if (m_shutDown)
            return;
        if (!set) {
            m_time.keeper().leaveAlone(d.step);
            const QString left =
                tr("left alone as you asked: %1")
                    .arg(pctime::pcAgainstClock(d.step, m_time.keeper().last().apart));
            say(tr("PC clock %1").arg(left));
            m_heldBecause = left;
            return;
        }
        break;
    }
    case pctime::UpdateAction::Step:
        m_updatePending = false;
        break;
    }

    const Status stepped = m_pcClock.stepBy(d.step);
    if (!stepped.ok()) {
        qCDebug(lcPcClock) << "refused:" << stepped.description();
        m_heldBecause = stepped.description();
        pcClockTrouble(stepped.description(), stepped.description());
        return;
    }
    qCDebug(lcPcClock) << "stepped:" << stepText(d.step);
    pcClockMade(d.step);
}

void Hv7Panel::pcClockMade(std::chrono::microseconds step)
{
    m_time.stepped();
    m_pcTroubles.clear();
    m_framesWithoutUpdate = 0;
    m_heldBecause.clear();
    m_updatesSince = timeOfDayNow();
    // A step, not an offset: how far the PC's clock was moved (the offset it mends, negated).
    say(tr("PC clock set, stepped %1").arg(stepText(step)));
    if (!m_notUpdated.isEmpty()) {
        m_notUpdated.clear();
        refreshDisplayTips();
    }
}

void Hv7Panel::pcClockTrouble(const QString &key, const QString &text)
{
    // Written to the status line every time, boxed once per trouble (the box writes it).
    if (m_pcTroubles.begins(key))
        m_warnings.warn(text);
    else
        say(text);
}

void Hv7Panel::updateSwitched(bool on)
{
    // Switching on asks afresh: what was left alone is asked about again, and a trouble that
    // is still there is shown again.
    m_framesWithoutUpdate = 0;
    m_heldBecause.clear();
    m_waitLogged = pctime::Hold::None;
    m_notUpdated.clear();
    m_updatesSince = timeOfDayNow();
    if (on) {
        m_time.keeper().restart();
        m_pcTroubles.clear();
    }
    refreshDisplayTips();
}

void Hv7Panel::showOffset(const pctime::Measurement &frame)
{
    // Only a confirmed frame measures the PC; the readout keeps the last measurement until then.
    if (!frame.measured()) {
        // A late frame is counted in the window.
        if (frame.late() && m_pcClockWindow)
            m_pcClockWindow->historyChanged();
        return;
    }
    PcClockReadout->setText(tr("PC clock %1").arg(pctime::pcMinusClockText(frame)));
    const QString words = pctime::pcMinusClockWords(frame, m_time.keeper().clockZone());
    m_readoutTip =
        tr("%1 at %2 (PC minus master clock; the line delay is counted in)")
            .arg(words.left(1).toUpper() + words.mid(1), localText(frame.at.pcAtArrival).mid(11));
    refreshDisplayTips();
    if (m_pcClockWindow) {
        m_pcClockWindow->setMismatch(pctime::mismatchText(frame, m_time.keeper().clockZone()));
        m_pcClockWindow->historyChanged();
        m_pcClockWindow->setStateText(pcTimeStateText());
    }
}

QString Hv7Panel::pcTimeStateText() const
{
    if (m_time.mode() == pctime::PcTimeMode::FeedChrony)
        return tr("chrony keeps the PC's clock (%1): %2")
            .arg(m_time.chrony().path(), m_time.chrony().stateText());
    if (!UpdateEnable->isChecked())
        return tr("The panel does not set the PC's clock (\"Update PC Clock\" is off)");
    const QString every = tr("The panel steps the PC's clock every %n s", nullptr, UpdateRate);
    if (!m_notUpdated.isEmpty())
        return every + QStringLiteral("; ") + m_notUpdated;
    return m_heldBecause.isEmpty() ? every
                                   : every + tr("; the last due update: %1").arg(m_heldBecause);
}

void Hv7Panel::chronyStateChanged()
{
    // Said once when it begins, never once per sample, and never in a box.
    say(tr("chrony: %1").arg(m_time.chrony().stateText()));
    refreshDisplayTips();
    if (m_pcClockWindow)
        m_pcClockWindow->setStateText(pcTimeStateText());
}

void Hv7Panel::restorePcTimeMode()
{
    const auto feeds = m_prefs.feedsChrony();
    warn(feeds.status);
    m_time.chrony().setPath(m_prefs.chronySocket());
    const auto delay = m_prefs.lineDelayMs();
    warn(delay.status);
    m_time.keeper().setLineDelay(
        std::chrono::microseconds(std::llround(delay.value.value_or(0.0) * 1000.0)));
    setFeedsChrony(feeds.value.value_or(false));
}

void Hv7Panel::setFeedsChrony(bool feeds)
{
    m_time.setMode(feeds ? pctime::PcTimeMode::FeedChrony : pctime::PcTimeMode::Step);
    m_updatePending = false;
    // While chrony owns the PC's clock the switch means nothing, and says why.
    UpdateEnable->setEnabled(!feeds);
    UpdateEnable->setToolTip(feeds ? tr("chrony keeps the PC's clock: the panel feeds it the "
                                        "clock's time and never steps the clock itself (PC Clock "
                                        "window)")
                                   : m_updateTip);
    refreshDisplayTips();
    if (m_pcClockWindow) {
        m_pcClockWindow->setMode(feeds ? PcClockWindow::Mode::FeedChrony
                                       : PcClockWindow::Mode::StepPcClock);
        m_pcClockWindow->setStateText(pcTimeStateText());
    }
}

PcClockWindow *Hv7Panel::pcClockWindow() const
{
    return m_pcClockWindow;
}

PcClockWindow *Hv7Panel::openPcClockWindow()
{
    const bool first = !m_pcClockWindow;
    if (!m_pcClockWindow) {
        auto *w = new PcClockWindow(m_time.history(), this);
        w->setWindowFlag(Qt::Window);
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        w->setSteadyNow([this] { return m_readings.steady(); });
        w->setSocketPath(m_time.chrony().path());
        w->setLineDelayMs(static_cast<double>(m_time.keeper().lineDelay().count()) / 1000.0);
        connect(w, &PcClockWindow::modeChanged, this, [this](PcClockWindow::Mode mode) {
            const bool feeds = mode == PcClockWindow::Mode::FeedChrony;
            setFeedsChrony(feeds);
            stored(m_prefs.storeFeedsChrony(feeds));
            say(feeds
                    ? tr("PC clock: chrony keeps it; samples go to %1").arg(m_time.chrony().path())
                    : tr("PC clock: the panel steps it when \"Update PC Clock\" is on"));
        });
        connect(w, &PcClockWindow::socketPathChanged, this, [this](const QString &path) {
            if (path.trimmed().isEmpty())
                return;
            m_time.chrony().setPath(path.trimmed());
            stored(m_prefs.storeChronySocket(path));
            if (m_pcClockWindow)
                m_pcClockWindow->setStateText(pcTimeStateText());
        });
        connect(w, &PcClockWindow::lineDelayChanged, this, [this](double ms) {
            m_time.keeper().setLineDelay(std::chrono::microseconds(std::llround(ms * 1000.0)));
            stored(m_prefs.storeLineDelayMs(ms));
        });
        m_pcClockWindow = w;
    }
    m_pcClockWindow->setMode(m_time.mode() == pctime::PcTimeMode::FeedChrony
                                 ? PcClockWindow::Mode::FeedChrony
                                 : PcClockWindow::Mode::StepPcClock);
    m_pcClockWindow->setStateText(pcTimeStateText());
    m_pcClockWindow->setReaderText(readerText());
    m_pcClockWindow->setMismatch(
        pctime::mismatchText(m_time.keeper().last(), m_time.keeper().clockZone()));
    m_pcClockWindow->setAdapterHint(m_link.adapterHint());
    // Within the screen's free area, over the panel, whatever the screen's scale; later opens
    // keep where the user put it.
    if (first)
        m_pcClockWindow->placeOnScreen(frameGeometry().center());
    m_pcClockWindow->show();
    m_pcClockWindow->raise();
    m_pcClockWindow->activateWindow();
    return m_pcClockWindow;
}

} // namespace hv::panel
