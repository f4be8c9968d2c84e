// SPDX-License-Identifier: MIT
// What arrives from the clock: bytes into the receive window, a lost line, the tick that turns
// waiting frames into the display, the PC's clock and the settings controls within 10 ms, and
// the dimming of the displays and the status line's word when the clock goes quiet.
#include "panel/hv7panel.h"

#include "link/seriallink.h"
#include "models/clockmodels.h"
#include "panel/appearance.h"
#include "panel/nextstep.h"
#include "panel/pcclockwindow.h"
#include "panel/plaintext.h"
#include "panel/warnings.h"
#include "reports/timereport.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace hv::panel {

void Hv7Panel::connectReceiving()
{
    connect(&m_link, &link::SerialLink::received, this, &Hv7Panel::onReceived);
    connect(&m_link, &link::SerialLink::lost, this, &Hv7Panel::onLineLost);
    connect(&m_link, &link::SerialLink::readerPriorityChanged, this, [this] {
        if (m_pcClockWindow)
            m_pcClockWindow->setReaderText(readerText());
    });
    connect(Timer1, &QTimer::timeout, this, &Hv7Panel::tick);

    m_silence = new QTimer(this);
    m_silence->setSingleShot(true);
    m_silence->setInterval(SilenceMs);
    connect(m_silence, &QTimer::timeout, this, &Hv7Panel::showStale);
    m_quiet = new QTimer(this);
    m_quiet->setSingleShot(true);
    connect(m_quiet, &QTimer::timeout, this, &Hv7Panel::saySilence);

    // Started by the tick, which runs Timer1's interval after a frame: it fires WarmUpLeadMs
    // before the next one, a second after the last.
    m_warmUp = new QTimer(this);
    m_warmUp->setSingleShot(true);
    m_warmUp->setTimerType(Qt::PreciseTimer);
    m_warmUp->setInterval(1000 - Timer1->interval() - WarmUpLeadMs);
}

void Hv7Panel::onReceived(const QByteArray &bytes, const link::ReadStamp &stamp)
{
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (!m_link.isOpen())
            return;
        const int later = static_cast<int>(bytes.size() - 1 - i);
        const auto frame = rx.push(static_cast<std::uint8_t>(bytes[i]), stamp, later);
        if (frame == link::ReceiveWindow::Frame::Time) {
            // The satellite byte counts only for a model with a receiver, as last reported.
            if (reports::soundFrame(rx.TimeData, models::satellitesJudged(m_model))) {
                timeFrameArrived(rx.timeArrived);
                SatNum->setText(reports::satelliteText(rx.TimeData));
            } else {
                damagedFrameArrived(rx.timeArrived.monotonic);
            }
        }
        if (frame != link::ReceiveWindow::Frame::None) {
            logFrame(frame);
            armTick();
        }
    }
}

QString Hv7Panel::readerText() const
{
    const QString priority = m_link.readerPriority();
    return priority.isEmpty() ? tr("no port open") : priority;
}

void Hv7Panel::armTick()
{
    // Already armed: the frame waiting since then is due first, so the deadline stays.
    if (m_ticking && (rx.TimeFlag == 1 || rx.DumpFlag == 1) && !Timer1->isActive())
        Timer1->start();
}

void Hv7Panel::stopTicking()
{
    m_ticking = false;
    Timer1->stop();
    m_warmUp->stop();
}

void Hv7Panel::timeFrameArrived(const link::Instant &arrived)
{
    // Judged on every frame as it comes, not only the one a tick finds waiting.
    m_timeConfirmed = m_time.arrived(rx.TimeData, arrived.monotonic);
    m_lastFrameAt = QTime::currentTime();
    m_lastFramePort = CommNum;
    m_silence->start();
    showLive();
    const QString again = m_frameSilence.frame(arrived.monotonic, m_readings.system());
    if (!again.isEmpty())
        say(again, eventlog::Subject::Port);
    countSilence();
    noteDamage(arrived.monotonic);
}

void Hv7Panel::damagedFrameArrived(std::chrono::steady_clock::time_point arrived)
{
    // It still breaks the run of frames that vouch for each other; otherwise it is as if it
    // never came: nothing shows it, counts it for the PC's clock or takes it for a signal.
    m_time.arrived(rx.TimeData, arrived);
    m_timeConfirmed = false;
    rx.TimeFlag = 0;
    m_damaged.add(arrived, timeOfDayNow());
    noteDamage(arrived);
}

void Hv7Panel::noteDamage(std::chrono::steady_clock::time_point now)
{
    const QString tip = m_damaged.text(now);
    if (tip == m_damageTip)
        return;
    m_damageTip = tip;
    refreshDisplayTips();
}

void Hv7Panel::onLineLost(const QString &description)
{
    m_tally.flush();
    showStaleAs(tr("PORT LOST"));
    countSilenceOnPort();
    warnAbout(eventlog::Subject::Port, withPortNextStep(description));
}

void Hv7Panel::countSilenceOnPort()
{
    if (m_link.isOpen())
        m_frameSilence.opened(CommNum, m_readings.steady(), m_readings.system());
    else
        m_frameSilence.closed();
    countSilence();
}

void Hv7Panel::countSilence()
{
    // One wake-up when the silence would be due, not a timer running every second.
    const auto due = m_frameSilence.dueIn(m_readings.steady());
    if (due)
        m_quiet->start(static_cast<int>(due->count()));
    else
        m_quiet->stop();
}

void Hv7Panel::saySilence()
{
    const QString quiet = m_frameSilence.check(m_readings.steady());
    if (!quiet.isEmpty()) {
        m_tally.flush(); // the frames before the silence, then the silence
        say(quiet);
    }
    // A timer that fired a little early tries again for the rest.
    countSilence();
}

void Hv7Panel::tick()
{
    // A box opened by a tick runs a nested event loop: bytes keep arriving meanwhile, but no
    // second tick starts its work until the box is closed.
    if (m_tickBusy)
        return;
    m_tickBusy = true;

    if (rx.TimeFlag == 1) {
        rx.TimeFlag = 0;
        const reports::ClockReport report = reports::clockReport(rx.TimeData);
        TimeString = report.time;
        DateString = report.date;
        const auto due = reports::countDown(Secctr, UpdateRate);
        if (!due)
            m_warnings.warn(tr("The PC clock update countdown overflowed"));
        const pctime::Measurement &frame = m_time.take(report, m_timeConfirmed, rx.timeArrived);
        pcClockFrame(due.value_or(false));
        showOffset(frame);
        m_lastShown = reports::displayText(report);
        Timedis->setText(m_lastShown);
        if (UpdateEnable->isChecked() && (m_updatePending || Secctr == 1))
            m_warmUp->start();
        else
            m_warmUp->stop();
    }
    if (rx.DumpFlag == 1) {
        rx.DumpFlag = 0;
        settingsReport();
    }

    m_tally.poll();
    sayHeld();
    m_tickBusy = false;
    // Frames that came while a box was open are still waiting.
    armTick();
}

void Hv7Panel::showStale()
{
    showStaleAs(m_link.isOpen() ? tr("NO SIGNAL") : tr("PORT CLOSED"));
}

void Hv7Panel::showStaleAs(const QString &words)
{
    m_silence->stop();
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
    if (!m_notUpdated.isEmpty())
        timeTip += QLatin1Char('\n') + m_notUpdated;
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
