// SPDX-License-Identifier: MIT
// What arrives from the clock, as the intake judged it: the displays, the tick that turns
// waiting frames into the display, the PC's clock and the settings controls within 10 ms, and
// the dimming of the displays when the clock goes quiet or the line is lost.
#include "panel/hv7panel.h"

#include "link/commandframe.h"
#include "link/seriallink.h"
#include "models/clockmodels.h"
#include "panel/appearance.h"
#include "panel/pcclockwindow.h"
#include "panel/plaintext.h"
#include "panel/warnings.h"
#include "pctime/pcupdatecountdown.h"
#include "reports/timereport.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace hv::panel {

void Hv7Panel::connectReceiving()
{
    connect(&m_intake, &intake::LineIntake::timeFrame, this, &Hv7Panel::timeFrameArrived);
    connect(&m_intake, &intake::LineIntake::dumpFrame, this, &Hv7Panel::armTick);
    connect(&m_intake, &intake::LineIntake::statusChanged, this, &Hv7Panel::showStatus);
    connect(&m_intake, &intake::LineIntake::said, this,
            [this](eventlog::Kind kind, const QString &text, eventlog::Subjects answers) {
                // A lost line is a warning about the port on the status line and the mark,
                // never a box: the port is reopened when it returns, with nobody at the panel,
                // and its return replaces the warning.
                if (kind == eventlog::Kind::Warning) {
                    m_warningAbout = eventlog::Subject::Port;
                    sayWarning(text);
                } else {
                    say(text, answers);
                }
            });
    connect(&m_intake.session(), &intake::PortSession::reopened, this, &Hv7Panel::portReopened);
    connect(&m_link, &link::SerialLink::readerPriorityChanged, this, [this] {
        if (m_pcClockWindow)
            m_pcClockWindow->setReaderText(readerText());
    });
    connect(Timer1, &QTimer::timeout, this, &Hv7Panel::tick);

    // Started by the tick, which runs Timer1's interval after a frame: it fires WarmUpLeadMs
    // before the next one, a second after the last.
    m_warmUp = new QTimer(this);
    m_warmUp->setSingleShot(true);
    m_warmUp->setTimerType(Qt::PreciseTimer);
    m_warmUp->setInterval(1000 - Timer1->interval() - WarmUpLeadMs);
}

QString Hv7Panel::readerText() const
{
    const QString priority = m_link.readerPriority();
    return priority.isEmpty() ? tr("no port open") : priority;
}

void Hv7Panel::armTick()
{
    // Already armed: the frame waiting since then is due first, so the deadline stays.
    if (m_ticking && (rx().TimeFlag == 1 || rx().DumpFlag == 1) && !Timer1->isActive())
        Timer1->start();
}

void Hv7Panel::stopTicking()
{
    m_ticking = false;
    Timer1->stop();
    m_warmUp->stop();
}

void Hv7Panel::timeFrameArrived(const intake::TimeVerdict &v)
{
    if (!v.sound) {
        // Counted for the time display's tool tip; nothing shows it.
        m_damaged.add(v.arrived.monotonic, timeOfDayNow());
        noteDamage(v.arrived.monotonic);
        return;
    }
    SatNum->setText(reports::satelliteText(v.payload));
    m_lastFrameAt = QTime::currentTime();
    m_lastFramePort = CommNum;
    noteDamage(v.arrived.monotonic);
    // chrony mode: the intake said what changed; the tips and the PC Clock window follow it.
    if (m_time.mode() == pctime::PcTimeMode::FeedChrony && m_time.chronyChanged())
        chronyStateChanged();
    armTick();
}

void Hv7Panel::noteDamage(std::chrono::steady_clock::time_point now)
{
    const QString tip = m_damaged.text(now);
    if (tip == m_damageTip)
        return;
    m_damageTip = tip;
    refreshDisplayTips();
}

void Hv7Panel::showStatus(const intake::ClockStatus &status)
{
    switch (status.state) {
    case intake::ClockState::NoPort:
        showStaleAs(tr("PORT CLOSED"));
        break;
    case intake::ClockState::PortLost:
        showStaleAs(tr("PORT LOST"));
        break;
    case intake::ClockState::NoSignal:
        showStaleAs(tr("NO SIGNAL"));
        break;
    case intake::ClockState::Waiting:
        // A display that went quiet with the old port says what the new one brings: a port
        // open, but nothing from it yet.
        if (m_stale)
            showStaleAs(tr("NO SIGNAL"));
        break;
    case intake::ClockState::Confirmed:
    case intake::ClockState::Unconfirmed:
    case intake::ClockState::HeldBack:
        showLive();
        break;
    }
}

void Hv7Panel::portReopened()
{
    showTitle();
    // A clock whose settings were never read (the port was gone at start-up, say) is asked now.
    if (!m_model && writeFrames({link::readDeviceFrame()}))
        awaitReport(
            tr("%1: settings requested, waiting for the clock's report").arg(m_link.portLabel()));
}

void Hv7Panel::saySilence()
{
    m_intake.quiet();
}

void Hv7Panel::tick()
{
    // Nothing the tick does opens a box and waits for it; a second tick cannot start inside
    // the first.
    if (m_tickBusy)
        return;
    m_tickBusy = true;

    if (rx().TimeFlag == 1 && m_intake.lastTime()) {
        rx().TimeFlag = 0;
        // The frame in TimeData, as the intake took it when it arrived.
        const intake::TimeVerdict &frame = *m_intake.lastTime();
        const reports::ClockReport &report = frame.report;
        TimeString = report.time;
        DateString = report.date;
        const auto due = pctime::pcUpdateCountdown(Secctr, UpdateRate);
        if (!due)
            m_warnings.warn(tr("The PC clock update countdown overflowed"));
        m_steps.frame(due.value_or(false), UpdateEnable->isChecked(), UpdateRate,
                      frame.arrived.monotonic);
        showOffset(frame.measurement);
        m_lastShown = reports::displayText(report);
        Timedis->setText(m_lastShown);
        wallShowsFrame(report);
        if (UpdateEnable->isChecked() && (m_steps.pending() || Secctr == 1))
            m_warmUp->start();
        else
            m_warmUp->stop();
    }
    if (rx().DumpFlag == 1) {
        rx().DumpFlag = 0;
        settingsReport();
    }

    m_intake.tally().poll();
    sayHeld();
    m_tickBusy = false;
    // Frames that came meanwhile are still waiting.
    armTick();
}

void Hv7Panel::showStale()
{
    m_intake.stale();
}

void Hv7Panel::showStaleAs(const QString &words)
{
    // Before the first frame the displays are empty: there is nothing to dim.
    if (m_lastFrameAt.isNull() || (m_stale && Timedis->text() == words))
        return;
    m_stale = true;
    // Words, not the last time: a dimmed time still reads as the time from across a room.
    Timedis->setText(words);
    SatNum->setText(QStringLiteral("--"));
    look::setDisplayLive(Timedis, false);
    look::setDisplayLive(SatNum, false);
    look::setReadoutLive(PcClockReadout, false);
    refreshDisplayTips();
}

void Hv7Panel::showLive()
{
    if (!m_stale)
        return;
    m_stale = false;
    // The new frame shows at the tick; until then the last one stands.
    Timedis->setText(m_lastShown);
    look::setDisplayLive(Timedis, true);
    look::setDisplayLive(SatNum, true);
    look::setReadoutLive(PcClockReadout, true);
    refreshDisplayTips();
}

void Hv7Panel::refreshDisplayTips()
{
    // The displays say what they show; dimmed, since when they show nothing new; and while the
    // PC clock is not being updated, since when and why.
    const QString quiet = tr("No time report from Com%1 since %2")
                              .arg(m_lastFramePort)
                              .arg(m_lastFrameAt.toString(QStringLiteral("HH:mm:ss")));
    QString timeTip = m_liveTip;
    if (m_stale)
        timeTip = m_lastShown.isEmpty()
                      ? quiet
                      : quiet + tr("; the last read %1").arg(m_lastShown.simplified());
    if (!m_damageTip.isEmpty())
        timeTip += QLatin1Char('\n') + m_damageTip;
    if (!m_steps.notUpdated().isEmpty())
        timeTip += QLatin1Char('\n') + m_steps.notUpdated();
    // The notice may carry the time service's own words: shown as text, never as markup.
    Timedis->setToolTip(plainToolTip(timeTip));
    SatNum->setToolTip(m_stale ? quiet : QString());
    QString readoutTip = m_readoutTip.isEmpty() ? tr("No confirmed time frame yet") : m_readoutTip;
    if (m_stale && !m_readoutTip.isEmpty())
        readoutTip = quiet + QStringLiteral("; last measured: ") + m_readoutTip;
    else if (m_stale)
        readoutTip = quiet;
    readoutTip += QLatin1Char('\n') + pcTimeStateText();
    PcClockReadout->setToolTip(plainToolTip(readoutTip));
    // A screen reader reads the words: the tool tip may be markup that shows a path literally.
    PcClockReadout->setAccessibleDescription(readoutTip);
}

} // namespace hv::panel
