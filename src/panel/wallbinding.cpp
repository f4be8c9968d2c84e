// SPDX-License-Identifier: MIT
// The wall view fed from the window: the time frame Timedis shows, the words the displays take
// when the clock goes quiet, the port opened, the PC's offset; and F11 and the Wall button that
// open it. The night it dims at is the user's preference.
#include "panel/hv7panel.h"

#include "link/seriallink.h"
#include "panel/wallview.h"
#include "prefs/preferences.h"
#include "reports/timereport.h"

#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>

namespace hv::panel {

using intake::ClockState;

void Hv7Panel::connectWall()
{
    auto *key = new QShortcut(QKeySequence(Qt::Key_F11), this);
    connect(key, &QShortcut::activated, this, [this] { openWallView(); });
    connect(WallButton, &QPushButton::clicked, this, [this] { openWallView(); });
}

WallView *Hv7Panel::wallView() const
{
    return m_wallView;
}

WallView *Hv7Panel::openWallView()
{
    if (!m_wallView) {
        auto *w = new WallView(this);
        intake::NightDimming night;
        const auto level = m_prefs.wallNightLevel();
        const auto from = m_prefs.wallNightFrom();
        const auto until = m_prefs.wallNightUntil();
        for (const Status &s : {level.status, from.status, until.status})
            warn(s);
        night.level = level.value.value_or(100);
        night.fromHour = from.value.value_or(22);
        night.untilHour = until.value.value_or(6);
        w->setNight(night);
        connect(w, &WallView::nightChosen, this, [this](const intake::NightDimming &n) {
            stored(m_prefs.storeWallNight(n.level, n.fromHour, n.untilHour));
        });
        m_wallView = w;
    }
    // What the displays show now: the last frame's time, the state and the last offset.
    reports::ClockReport report;
    report.time = TimeString;
    report.date = DateString;
    if (const QTime t = QTime::fromString(TimeString, QStringLiteral("HH:mm:ss")); t.isValid())
        report.timeOfDay = t;
    m_wallView->setClock(report, SatNum->text());
    m_wallView->setStatus(wallStatus());
    m_wallView->setOffset(pctime::pcMinusClockText(m_time.keeper().last()));
    // Full screen on the panel's own screen; a window in its middle when the user leaves that.
    if (const QScreen *s = screen(); s && !m_wallView->isVisible()) {
        QRect place(QPoint(), m_wallView->size());
        place.moveCenter(s->availableGeometry().center());
        m_wallView->setGeometry(place);
    }
    if (!m_wallView->isFullScreen())
        m_wallView->toggleFullScreen();
    m_wallView->raise();
    m_wallView->activateWindow();
    return m_wallView;
}

namespace {

// The words the displays take when they go quiet, each the word of one state.
ClockState staleState(const QString &words)
{
    for (const auto state : {ClockState::NoPort, ClockState::PortLost})
        if (words == intake::stateWord(state))
            return state;
    return ClockState::NoSignal;
}

} // namespace

intake::ClockStatus Hv7Panel::wallStatus() const
{
    intake::ClockStatus status;
    if (m_stale) {
        status.state = staleState(Timedis->text());
    } else if (m_lastShown.isEmpty()) {
        status.state = m_link.isOpen() ? ClockState::Waiting : ClockState::NoPort;
    } else if (const auto held = m_time.heldBack()) {
        status.state = ClockState::HeldBack;
        // The count of seconds is the status's own; the words before it say why.
        status.why = held->why.section(QLatin1Char(';'), 0, 0);
        status.heldFor = held->heldFor;
        status.mustHold = held->mustHold;
    } else {
        status.state = m_timeConfirmed ? ClockState::Confirmed : ClockState::Unconfirmed;
    }
    return status;
}

void Hv7Panel::wallShowsFrame(const reports::ClockReport &report)
{
    if (!m_wallView)
        return;
    m_wallView->setClock(report, SatNum->text());
    m_wallView->setStatus(wallStatus());
}

void Hv7Panel::wallGoesStale(const QString &words)
{
    if (!m_wallView)
        return;
    intake::ClockStatus status;
    status.state = staleState(words);
    // Quiet before any frame came: the port is still awaited, not fallen silent.
    if (status.state == ClockState::NoSignal && m_lastShown.isEmpty())
        status.state = ClockState::Waiting;
    m_wallView->setStatus(status);
}

void Hv7Panel::wallFollowsPort()
{
    // A closed or lost port has been said by the displays' words, and a quiet one will be;
    // a port opened before any frame came has none.
    if (m_wallView && m_link.isOpen() && !m_stale)
        m_wallView->setStatus(wallStatus());
}

void Hv7Panel::wallShowsOffset(const QString &pcMinusClock)
{
    if (m_wallView)
        m_wallView->setOffset(pcMinusClock);
}

} // namespace hv::panel
