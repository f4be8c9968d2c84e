// SPDX-License-Identifier: MIT
#pragma once

#include "intake/clockstate.h"
#include "intake/nightdimming.h"
#include "reports/timereport.h"

#include <QFont>
#include <QRect>
#include <QRegion>
#include <QSize>
#include <QWidget>

#include <array>
#include <chrono>
#include <functional>

class QMenu;
class QTimer;

namespace hv::panel {

// Where each part of the wall view stands at one size, and the font that fills it: the time as
// large as the width and its band allow, the date, the state, its detail and the small print
// below.
struct WallLayout
{
    // The time's eight characters ("14:07:05") each in a cell of its own, so a second that
    // changes one digit redraws that digit's cell alone.
    QRect time;
    QFont timeFont;
    std::array<QRect, 8> timeCells;
    QRect date;
    QFont dateFont;
    // The state's shape and word, centred together.
    QRect state;
    QFont stateFont;
    QRect detail;
    QFont detailFont;
    // The small print: the PC's offset at the left, the satellites at the right.
    QRect offset;
    QRect satellites;
    QFont smallFont;
};

// The wall view's parts for a view of `size`, in the panel's font families.
WallLayout wallLayout(QSize size);
// The largest pixel size of `font` at which each text fits `room`: its advance within the width,
// and its ascent and descent (with `tight`, the ink of its glyphs alone) within the height.
QFont fittedFont(QFont font, const QStringList &texts, QSize room, bool tight = false);

// The clock's time for a room: a window of its own, full screen at will, dark, that shows the
// time and date as large as the screen allows, the satellites, one state line in a colour, word
// and shape, and the PC's offset in small print. It only shows what it is given; it redraws only
// the parts that changed, at most once a second, and runs no timer while nothing changes.
// Escape leaves it, F11 toggles full screen, the Menu key or a right click offers the night
// dimming.
class WallView : public QWidget
{
    Q_OBJECT
public:
    // Changes closer together than this wait for it to pass: the clock's frames, a second
    // apart, each redraw at once.
    static constexpr std::chrono::milliseconds RedrawGap{900};
    // The time shown while no frame names one.
    static constexpr const char *NoTime = "--:--:--";

    explicit WallView(QWidget *parent = nullptr);
    ~WallView() override;

    // The last time frame as the panel shows it, and the satellite count as SatNum shows it.
    void setClock(const reports::ClockReport &report, const QString &satellites);
    void setStatus(const intake::ClockStatus &status);
    // The PC's clock less the clock's, "+0.4 ms"; empty while nothing is measured.
    void setOffset(const QString &pcMinusClock);
    void setNight(const intake::NightDimming &night);

    intake::ClockStatus status() const { return m_status; }
    intake::NightDimming night() const { return m_night; }
    const WallLayout &layout() const { return m_layout; }
    // What each part shows now.
    QString timeShown() const;
    QString dateShown() const;
    QString detailShown() const;
    QString offsetShown() const;
    QString satellitesShown() const;
    // The share of full brightness drawn at now (the night dimming).
    double brightness() const;

    // The monotonic clock the redraws are spaced by; tests pin it.
    void setSteadyNow(std::function<std::chrono::steady_clock::time_point()> now);
    // Changes that wait for RedrawGap to pass; the timer runs redrawWaiting() then, and only
    // while something waits. Tests call it themselves.
    QTimer *redrawTimer() const { return m_redraw; }
    void redrawWaiting();

    // Full screen on the screen the view is on, or back to the window it was.
    void toggleFullScreen();
    // The menu the Menu key and a right click open: the night's brightness and hours, full
    // screen, leave. Made anew each time, from the night shown.
    QMenu *openMenu(const QPoint &at);

signals:
    // The user chose another night from the menu; it is shown already.
    void nightChosen(const hv::intake::NightDimming &night);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    // Asks for `area` to be drawn anew: at once, or once RedrawGap has passed since the last.
    void redraw(const QRegion &area);
    void chooseNight(const intake::NightDimming &night);
    void drawTime(QPainter &p, const QRegion &area);
    void drawState(QPainter &p);
    QColor shade(std::uint32_t rgb) const;

    WallLayout m_layout;
    reports::ClockReport m_report;
    QString m_satellites;
    intake::ClockStatus m_status;
    QString m_offset;
    intake::NightDimming m_night;
    double m_brightness = 1.0;

    std::function<std::chrono::steady_clock::time_point()> m_now;
    std::chrono::steady_clock::time_point m_lastPaint{};
    bool m_painted = false;   // a paint has been made since the view was shown
    bool m_requested = false; // an update is asked for and not drawn yet
    QRegion m_waiting;        // the parts that wait for RedrawGap to pass
    QTimer *m_redraw = nullptr;
    QMenu *m_menu = nullptr;
    QRect m_windowed; // the window's place before it went full screen
};

} // namespace hv::panel
