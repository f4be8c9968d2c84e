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
#include <QPointer>
#include <QPushButton>
#include <QTimer>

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
    // chrony keeps the PC's clock: the intake fed it the frame as it came, and said what there
    // was to say; the panel steps nothing.
    if (m_time.mode() == pctime::PcTimeMode::FeedChrony) {
        m_updatePending = false;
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
        m_notUpdated = notUpdatedText();
        say(m_notUpdated);
        refreshDisplayTips();
    }
}

void Hv7Panel::updatePcClock()
{
    // One step at a time: while the last is with the time service, the update stays due.
    if (m_stepping) {
        if (!m_stepping->waitSaid) {
            m_stepping->waitSaid = true;
            m_heldBecause = tr("the step of %1 asked for at %2 has had no answer yet")
                                .arg(stepText(m_stepping->step), m_stepping->since);
            qCDebug(lcPcClock) << "deferred:" << m_heldBecause;
            say(tr("PC clock update waits: %1").arg(m_heldBecause));
        }
        return;
    }
    // Read before the last step ended, the frame may show the PC as it was before it.
    if (rx().timeArrived.monotonic <= m_stepEnded)
        return;
    const pctime::UpdateDecision d = m_time.keeper().decide();
    // Why an update waits is logged once per reason while it stays due.
    if (d.action != pctime::UpdateAction::Wait)
        m_waitLogged = pctime::Hold::None;
    // An update the keeper would make, or refuses, is no longer the open question's.
    if (d.action == pctime::UpdateAction::Refuse)
        withdrawPcQuestion(d.text);
    else if (d.action == pctime::UpdateAction::Step && m_pcQuestion)
        withdrawPcQuestion(m_time.keeper().last().jumpHeld ? pctime::jumpHeldText()
                           : m_pcQuestion->hold == pctime::Hold::Jumped
                               ? tr("the clock's time keeps to the time the PC follows again")
                               : tr("the difference it asked about is gone"));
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
            pcClockTrouble(troubleKey(d.hold, d.text), d.text,
                           d.hold == pctime::Hold::BeforeBuild ? eventlog::Subject::ClockDate
                                                               : eventlog::Subject::PcClock);
        return;
    case pctime::UpdateAction::Ask:
        m_updatePending = false;
        qCDebug(lcPcClock) << "asked:" << stepText(d.step);
        // Asked in the bar; the PC is left as it is until the answer is to set it.
        if (!askAboutPcClock(d))
            return;
        break;
    case pctime::UpdateAction::Step:
        m_updatePending = false;
        break;
    }
    startStep(d);
}

void Hv7Panel::pcQuestionAnswered(bool set)
{
    m_questionReminder->stop();
    placeQuestionBar();
    if (!m_pcQuestion)
        return;
    const PcQuestion q = *m_pcQuestion;
    m_log.info(tr("Answered: %1").arg(set ? q.accept : q.decline));
    if (set) {
        // Made on the next frame that qualifies, by what it says then: the answer may come long
        // after the question, and only a fresh frame says where the PC stands now.
        m_pcQuestion->set = true;
        m_updatePending = true;
        return;
    }
    m_pcQuestion.reset();
    m_time.keeper().leaveAlone(q.step);
    const QString left = tr("left alone as you asked: %1")
                             .arg(pctime::pcAgainstClock(q.step, m_time.keeper().last().apart));
    say(tr("PC clock %1").arg(left));
    m_heldBecause = left;
}

void Hv7Panel::startStep(const pctime::UpdateDecision &d)
{
    m_stepping = StepInFlight{d.step, m_time.keeper().last(), timeOfDayNow()};
    // The clock may answer within this call or long after the window has gone.
    m_pcClock.stepBy(d.step, [self = QPointer<Hv7Panel>(this)](const Status &outcome) {
        if (self)
            self->stepEnded(outcome);
    });
}

void Hv7Panel::stepEnded(const Status &outcome)
{
    if (!m_stepping)
        return;
    const StepInFlight step = *m_stepping;
    m_stepping.reset();
    m_stepEnded = m_readings.steady();
    if (m_shutDown)
        return;
    if (step.waitSaid)
        m_heldBecause.clear();
    if (!outcome.ok()) {
        // Not made, a time-out included: said once per trouble, and the next due update
        // tries again.
        qCDebug(lcPcClock) << "refused:" << outcome.description();
        m_heldBecause = outcome.description();
        pcClockTrouble(outcome.description(), outcome.description(), eventlog::Subject::PcClock);
        return;
    }
    qCDebug(lcPcClock) << "stepped:" << stepText(step.step);
    pcClockMade(step.step, step.frame);
}

void Hv7Panel::pcClockMade(std::chrono::microseconds step, const pctime::Measurement &on)
{
    // The keeper holds the clock's time of the frame last taken from now on. Frames taken while
    // the time service answered are on that line unless the clock's time jumped meanwhile;
    // then no line is held from this step, and the next update measures afresh.
    const pctime::Measurement &last = m_time.keeper().last();
    const bool sameLine = last.measured() && last.jump.has_value() == on.jump.has_value() &&
                          (!last.jump || last.jump->size == on.jump->size);
    if (sameLine)
        m_time.stepped();
    m_pcTroubles.clear();
    m_framesWithoutUpdate = 0;
    m_heldBecause.clear();
    m_updatesSince = timeOfDayNow();
    // A step, not an offset: how far the PC's clock was moved (the offset it mends, negated).
    // It answers a warning about the PC's clock, and one about the clock's date.
    say(tr("PC clock set, stepped %1").arg(stepText(step)),
        eventlog::Subject::PcClock | eventlog::Subject::ClockDate);
    if (!m_notUpdated.isEmpty()) {
        m_notUpdated.clear();
        refreshDisplayTips();
    }
}

void Hv7Panel::pcClockTrouble(const QString &key, const QString &text, eventlog::Subject about)
{
    // Written to the status line every time, boxed once per trouble (the box writes it).
    if (m_pcTroubles.begins(key))
        warnAbout(about, text);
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
    } else {
        withdrawPcQuestion(tr("\"Update PC Clock\" was switched off"));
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
    wallShowsOffset(pctime::pcMinusClockText(frame));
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

QString Hv7Panel::notUpdatedText() const
{
    const QString why = m_heldBecause.isEmpty() ? tr("no update has come due") : m_heldBecause;
    return tr("The PC clock has not been updated since %1: %2").arg(m_updatesSince, why);
}

QString Hv7Panel::pcTimeStateText() const
{
    if (m_time.mode() == pctime::PcTimeMode::FeedChrony)
        return tr("chrony keeps the PC's clock (%1): %2")
            .arg(m_time.chrony().path(), m_time.chrony().stateText());
    if (!UpdateEnable->isChecked())
        return tr("The panel does not set the PC's clock (\"Update PC Clock\" is off)");
    const QString every = tr("The panel steps the PC's clock every %n s", nullptr, UpdateRate);
    // Since when as it was said, why as it is now: a jump's count runs on in it.
    if (!m_notUpdated.isEmpty())
        return every + QStringLiteral("; ") + notUpdatedText();
    return m_heldBecause.isEmpty() ? every
                                   : every + tr("; the last due update: %1").arg(m_heldBecause);
}

void Hv7Panel::chronyStateChanged()
{
    // The intake said it, once when it began; the tips and the PC Clock window follow it.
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
    if (feeds)
        withdrawPcQuestion(tr("chrony keeps the PC's clock now"));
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
