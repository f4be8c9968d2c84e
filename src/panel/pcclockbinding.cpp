// SPDX-License-Identifier: MIT
// The window's side of keeping the PC's time: what the step updates say and ask shown on the
// status line, in boxes and in the question bar; the readout under the time display; the mode;
// and the PC Clock window.
#include "panel/hv7panel.h"

#include "common/localtime.h"
#include "link/seriallink.h"
#include "panel/pcclockwindow.h"
#include "panel/questionbar.h"
#include "panel/warnings.h"
#include "pctime/offsetstatistics.h"
#include "pctime/pcclock.h"
#include "prefs/preferences.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <cmath>

namespace hv::panel {

void Hv7Panel::connectPcUpdates()
{
    // What the step updates say and ask, on the status line, in boxes and in the bar.
    connect(&m_steps, &intake::StepUpdates::said, this,
            [this](const QString &text, eventlog::Subjects answers) { say(text, answers); });
    connect(&m_steps, &intake::StepUpdates::troubled, this,
            [this](const QString &text, eventlog::Subject about, bool boxed) {
                if (boxed)
                    warnAbout(about, text);
                else
                    say(text);
            });
    connect(&m_steps, &intake::StepUpdates::warned, this, &Hv7Panel::sayWarning);
    connect(&m_steps, &intake::StepUpdates::asked, this,
            [this](const QString &question, const QString &accept, const QString &decline) {
                m_questionBar->ask(question, accept, decline);
                placeQuestionBar();
            });
    connect(&m_steps, &intake::StepUpdates::withdrawn, this, [this] {
        if (m_questionBar->asking()) {
            m_questionBar->withdraw();
            placeQuestionBar();
        }
    });
    connect(&m_steps, &intake::StepUpdates::noticeChanged, this, [this] {
        refreshDisplayTips();
        if (m_pcClockWindow)
            m_pcClockWindow->setStateText(pcTimeStateText());
    });
    connect(m_questionBar, &QuestionBar::answered, this, [this](bool set) {
        m_steps.answered(set);
        placeQuestionBar();
    });
}

int Hv7Panel::questionBarHeight(int width) const
{
    if (!m_questionBar || m_questionBar->isHidden())
        return 0;
    return m_questionBar->heightForWidth(width);
}

void Hv7Panel::placeQuestionBar()
{
    // The window grows by the bar where the screen has room, so nothing of the panel is hidden.
    fitToScreen();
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

QString Hv7Panel::pcTimeStateText() const
{
    if (m_time.mode() == pctime::PcTimeMode::FeedChrony)
        return tr("chrony keeps the PC's clock (%1): %2")
            .arg(m_time.chrony().path(), m_time.chrony().stateText());
    return m_steps.stateText(UpdateEnable->isChecked(), UpdateRate);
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
    m_steps.feedsChrony(feeds);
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
