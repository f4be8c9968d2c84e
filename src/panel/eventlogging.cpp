// SPDX-License-Identifier: MIT
// The window's side of the event log. Everything passes a few places, and those write to the
// log: the write to the port, each frame the receive window completes, the status line and the
// warning boxes. A warning keeps the status line for a minute; the Log window and the mark that
// says a warning has not been seen yet.
#include "panel/hv7panel.h"

#include "eventlog/wiretext.h"
#include "link/seriallink.h"
#include "panel/logwindow.h"
#include "panel/plaintext.h"
#include "panel/statusline.h"

#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QTimer>

#include <utility>

namespace hv::panel {

using eventlog::Kind;

void Hv7Panel::connectEventLog()
{
    m_statusHold = new QTimer(this);
    m_statusHold->setSingleShot(true);
    m_statusHold->setTimerType(Qt::PreciseTimer);
    // A little past the minute, so the warning is surely older than that when it runs.
    m_statusHold->setInterval(int(std::chrono::milliseconds(eventlog::WarningsStay::Hold).count()) +
                              100);
    connect(m_statusHold, &QTimer::timeout, this, &Hv7Panel::sayHeld);

    auto *key = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_L), this);
    connect(key, &QShortcut::activated, this, [this] { openLogWindow(); });
    connect(LogButton, &QPushButton::clicked, this, [this] { openLogWindow(); });
    connect(WarningMark, &QPushButton::clicked, this, [this] { openLogWindow(); });

    // Any warning marks, a box's or one the log alone has (a minute of damaged frames), unless
    // the log is in front of the user as it comes.
    connect(&m_log, &eventlog::EventLog::added, this, [this](const eventlog::Entry &entry) {
        if (entry.kind != Kind::Warning)
            return;
        m_statusRule.warningLogged();
        refreshWarningMark();
    });
    // A log file that cannot be written is said on the status line as a warning would be,
    // without a box: the panel carries on with its log in memory.
    connect(&m_log, &eventlog::EventLog::sinkChanged, this,
            [this](bool writing, const QString &text) {
                if (!writing)
                    showWarning(timeOfDayNow() + QLatin1Char(' ') + text);
            });
}

Status Hv7Panel::sendToClock(const QByteArray &bytes)
{
    const Status written = m_link.write(bytes);
    if (written.ok()) {
        // Some codes mean different things to different models: read by the model of the last
        // report, both ways before the first.
        for (const QString &line : eventlog::sentText(bytes, m_model))
            m_log.wire(line);
    }
    return written;
}

void Hv7Panel::say(const QString &text, eventlog::Subjects answers)
{
    m_log.info(text);
    const QString said = timeOfDayNow() + QLatin1Char(' ') + text;
    if (m_statusRule.offer(Kind::Info, said, m_readings.steady(), answers)) {
        showOnStatusLine(said);
        return;
    }
    // The warning stays; its tool tip tells what came since.
    StatusLine->setToolTip(
        plainToolTip(m_statusShown + QStringLiteral("\n\n") +
                     tr("Since then: %1\nCtrl+L opens the log, which has every line.").arg(said)));
}

void Hv7Panel::sayWarning(const QString &text)
{
    showWarning(timeOfDayNow() + QLatin1Char(' ') + text);
    // Logged last: a warning that comes while the log is in front is seen at once.
    m_log.warning(text);
}

void Hv7Panel::warnAbout(eventlog::Subject about, const QString &text)
{
    // The box writes the status line first, through sayWarning(), which takes the subject.
    m_warningAbout = about;
    m_warnings.warn(text);
    m_warningAbout = {};
}

void Hv7Panel::showWarning(const QString &said)
{
    // Read once: a box opened while this one is up is about something of its own.
    m_statusRule.offer(Kind::Warning, said, m_readings.steady(),
                       std::exchange(m_warningAbout, eventlog::Subjects()));
    showOnStatusLine(said);
    m_statusHold->start();
    refreshWarningMark();
}

void Hv7Panel::sayHeld()
{
    if (const auto held = m_statusRule.release(m_readings.steady()))
        showOnStatusLine(*held);
}

void Hv7Panel::showOnStatusLine(const QString &said)
{
    m_statusShown = said;
    StatusLine->say(said);
    // The line shows what fits in its two lines; the tool tip holds all of it, as the box had it.
    StatusLine->setToolTip(plainToolTip(said));
}

void Hv7Panel::refreshWarningMark()
{
    // A warning that comes while the log is in front is seen as it comes.
    if (m_logWindow && m_logWindow->isActiveWindow())
        m_statusRule.seen();
    const bool show = m_statusRule.unseenWarning();
    if (WarningMark->isHidden() != show)
        return;
    if (show && WarningMark->icon().isNull())
        WarningMark->setIcon(style()->standardIcon(QStyle::SP_MessageBoxWarning));
    WarningMark->setHidden(!show);
    placeRows(size());
}

void Hv7Panel::EchoingWarnings::warn(const QString &text)
{
    // Written first, so the line already says it while the box is open.
    m_panel.sayWarning(text);
    m_boxes.warn(text);
}

bool Hv7Panel::EchoingWarnings::ask(const QString &text, const QString &accept,
                                    const QString &decline)
{
    m_panel.m_log.info(Hv7Panel::tr("Asked: %1 (%2 or %3)").arg(text, accept, decline));
    const bool accepted = m_boxes.ask(text, accept, decline);
    m_panel.m_log.info(Hv7Panel::tr("Answered: %1").arg(accepted ? accept : decline));
    return accepted;
}

LogWindow *Hv7Panel::logWindow() const
{
    return m_logWindow;
}

LogWindow *Hv7Panel::openLogWindow()
{
    if (!m_logWindow) {
        auto *w = new LogWindow(m_log, this);
        connect(w, &LogWindow::seen, this, [this] {
            m_statusRule.seen();
            refreshWarningMark();
        });
        // The wire view is the cue to log each time frame, not only a count a minute.
        connect(w, &LogWindow::viewChanged, this, [this](eventlog::View view) {
            m_intake.tally().setWireDetail(view == eventlog::View::Wire);
        });
        m_logWindow = w;
    }
    m_logWindow->show();
    m_logWindow->raise();
    m_logWindow->activateWindow();
    return m_logWindow;
}

} // namespace hv::panel
