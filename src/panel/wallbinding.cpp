// SPDX-License-Identifier: MIT
// The wall view fed from the window: the time frame Timedis shows, the intake's state, the PC's
// offset; and F11 and the Wall button that open it. The night it dims at is the user's preference.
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

void Hv7Panel::connectWall()
{
    auto *key = new QShortcut(QKeySequence(Qt::Key_F11), this);
    connect(key, &QShortcut::activated, this, [this] { openWallView(); });
    connect(WallButton, &QPushButton::clicked, this, [this] { openWallView(); });
    // Every change of state as the intake says it: NO SIGNAL within the same 3 s as the
    // displays, a lost port, a held-back time.
    connect(&m_intake, &intake::LineIntake::statusChanged, this, [this] {
        if (m_wallView)
            m_wallView->setStatus(wallStatus());
    });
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

intake::ClockStatus Hv7Panel::wallStatus() const
{
    // The intake's own state, which the displays show too; a held-back time's count of seconds
    // is the status's own, so its words keep only why.
    intake::ClockStatus status = m_intake.status();
    status.why = status.why.section(QLatin1Char(';'), 0, 0);
    return status;
}

void Hv7Panel::wallShowsFrame(const reports::ClockReport &report)
{
    if (!m_wallView)
        return;
    m_wallView->setClock(report, SatNum->text());
    m_wallView->setStatus(wallStatus());
}

void Hv7Panel::wallShowsOffset(const QString &pcMinusClock)
{
    if (m_wallView)
        m_wallView->setOffset(pcMinusClock);
}

} // namespace hv::panel
