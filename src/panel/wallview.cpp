// SPDX-License-Identifier: MIT
#include "panel/wallview.h"

#include "intake/statelook.h"

#include <QActionGroup>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMenu>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <utility>

namespace hv::panel {

namespace {

using intake::ClockState;
using intake::StateShape;

QFont wallFont(bool bold)
{
    QFont font;
    // The panel's own families: digits of one width, so the time stands still as it runs.
#ifdef Q_OS_WIN
    font.setFamilies({QStringLiteral("Arial"), QStringLiteral("Segoe UI")});
#else
    font.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
#endif
    font.setBold(bold);
    return font;
}

QStringList allStateWords()
{
    QStringList words;
    for (const auto state :
         {ClockState::NoPort, ClockState::Waiting, ClockState::Confirmed, ClockState::Unconfirmed,
          ClockState::HeldBack, ClockState::NoSignal, ClockState::PortLost})
        words << intake::stateWord(state);
    return words;
}

QString offsetText(const QString &pcMinusClock)
{
    return pcMinusClock.isEmpty() ? WallView::tr("PC \u2212 clock: not measured yet")
                                  : WallView::tr("PC \u2212 clock: %1").arg(pcMinusClock);
}

QString satellitesText(const QString &count)
{
    return WallView::tr("Satellites: %1").arg(count.isEmpty() ? QStringLiteral("--") : count);
}

// The widest texts the small print holds in the usual run of things; a wider one is fitted as
// it comes.
const QString WidestOffset = QStringLiteral("PC \u2212 clock: +999.999 s");
const QString WidestSatellites = QStringLiteral("Satellites: 99");

QRect bandOf(QSize size, double top, double height)
{
    const int side = std::max(4, size.width() * 3 / 100);
    return QRect(side, static_cast<int>(size.height() * top), size.width() - 2 * side,
                 static_cast<int>(size.height() * height));
}

// Everything a paint shows, compared before and after a change to find what to draw anew.
struct Shown
{
    QString time;
    QString date;
    ClockState state;
    QString detail;
    QString offset;
    QString satellites;
    bool live;
    double brightness;
};

} // namespace

QFont fittedFont(QFont font, const QStringList &texts, QSize room, bool tight)
{
    const auto fits = [&](int px) {
        font.setPixelSize(px);
        const QFontMetricsF fm(font);
        for (const QString &text : texts) {
            const double high = tight ? fm.tightBoundingRect(text).height() : fm.height();
            if (fm.horizontalAdvance(text) > room.width() || high > room.height())
                return false;
        }
        return true;
    };
    int low = 1;
    int high = std::max(2, room.height() * 2);
    while (low + 1 < high) {
        const int mid = (low + high) / 2;
        if (fits(mid))
            low = mid;
        else
            high = mid;
    }
    font.setPixelSize(low);
    return font;
}

WallLayout wallLayout(QSize size)
{
    WallLayout l;
    // From the top: the time, the date, the state, its detail, the small print.
    l.time = bandOf(size, 0.04, 0.46);
    l.date = bandOf(size, 0.52, 0.13);
    l.state = bandOf(size, 0.67, 0.14);
    l.detail = bandOf(size, 0.82, 0.07);
    const QRect small = bandOf(size, 0.91, 0.06);
    l.offset = QRect(small.left(), small.top(), small.width() * 3 / 5, small.height());
    l.satellites =
        QRect(l.offset.right() + 1, small.top(), small.width() - l.offset.width(), small.height());

    // Digits have no descenders: the time is fitted by their ink, so it fills its band.
    QStringList times;
    for (char d = '0'; d <= '9'; ++d)
        times << QStringLiteral("%1%1:%1%1:%1%1").arg(QLatin1Char(d));
    l.timeFont = fittedFont(wallFont(true), times, l.time.size(), true);
    const QFontMetricsF fm(l.timeFont);
    const QString cells = QStringLiteral("88:88:88");
    double x = l.time.center().x() + 0.5 - fm.horizontalAdvance(cells) / 2;
    for (int i = 0; i < cells.size(); ++i) {
        const double advance = fm.horizontalAdvance(cells.at(i));
        const QRect cell(QPoint(static_cast<int>(std::floor(x)), l.time.top()),
                         QPoint(static_cast<int>(std::ceil(x + advance)) - 1, l.time.bottom()));
        l.timeCells[static_cast<std::size_t>(i)] = cell & l.time;
        x += advance;
    }
    l.dateFont = fittedFont(wallFont(true), {QStringLiteral("88-88-8888")}, l.date.size());
    // The shape is a square as high as the band, and half that again stands between it and the
    // word: the words are fitted in what is left, all to one size.
    const int shape = l.state.height() * 3 / 2;
    l.stateFont = fittedFont(wallFont(true), allStateWords(),
                             QSize(l.state.width() - shape, l.state.height()));
    l.detailFont = fittedFont(wallFont(false), {QStringLiteral("Ag")}, l.detail.size());
    const QFont offsetFont = fittedFont(wallFont(false), {WidestOffset}, l.offset.size());
    const QFont satellitesFont =
        fittedFont(wallFont(false), {WidestSatellites}, l.satellites.size());
    l.smallFont = offsetFont.pixelSize() < satellitesFont.pixelSize() ? offsetFont : satellitesFont;
    return l;
}

WallView::WallView(QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_now([] { return std::chrono::steady_clock::now(); })
{
    setObjectName(QStringLiteral("WallView"));
    setWindowTitle(tr("Wall clock \u2014 Horavane 3"));
    // Every pixel is painted by the view: nothing is cleared first, and the window system's
    // own background, before the first paint, is black too.
    setAttribute(Qt::WA_OpaquePaintEvent);
    QPalette dark = palette();
    dark.setColor(QPalette::Window, Qt::black);
    dark.setColor(QPalette::WindowText, QColor::fromRgb(intake::WallLiveText));
    setPalette(dark);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(480, 270);
    resize(1024, 600);
    m_layout = wallLayout(size());
    setAccessibleName(tr("Wall clock: %1").arg(intake::stateWord(m_status.state)));
    setAccessibleDescription(tr("The master clock's time, date and state. Escape leaves, F11 "
                                "switches full screen, the Menu key sets the night dimming."));

    m_redraw = new QTimer(this);
    m_redraw->setSingleShot(true);
    connect(m_redraw, &QTimer::timeout, this, &WallView::redrawWaiting);
}

WallView::~WallView() = default;

void WallView::setSteadyNow(std::function<std::chrono::steady_clock::time_point()> now)
{
    m_now = std::move(now);
}

QString WallView::timeShown() const
{
    return intake::showsTime(m_status.state) && !m_report.time.isEmpty()
               ? m_report.time
               : QString::fromLatin1(NoTime);
}

QString WallView::dateShown() const
{
    return intake::showsTime(m_status.state) ? m_report.date : QStringLiteral("--");
}

QString WallView::detailShown() const
{
    return intake::stateDetail(m_status);
}

QString WallView::offsetShown() const
{
    return offsetText(m_offset);
}

QString WallView::satellitesShown() const
{
    return satellitesText(intake::showsTime(m_status.state) ? m_satellites : QString());
}

double WallView::brightness() const
{
    return m_night.brightness(m_report.timeOfDay);
}

namespace {

Shown shownBy(const WallView &v)
{
    return {v.timeShown(),
            v.dateShown(),
            v.status().state,
            v.detailShown(),
            v.offsetShown(),
            v.satellitesShown(),
            intake::showsTime(v.status().state),
            v.brightness()};
}

// What differs between two pictures of the view, as the area to draw anew.
QRegion changedArea(const Shown &a, const Shown &b, const WallLayout &l, QRect whole)
{
    if (a.brightness != b.brightness)
        return whole;
    QRegion area;
    // A second that changes one digit redraws that digit's cell (and a sliver either side, where
    // a bold glyph's ink may reach).
    const bool cells = a.time.size() == 8 && b.time.size() == 8;
    if (a.live != b.live || (a.time != b.time && !cells)) {
        area += l.time;
    } else if (a.time != b.time) {
        const int ink = std::max(1, l.timeFont.pixelSize() / 16);
        for (int i = 0; i < 8; ++i) {
            if (a.time.at(i) != b.time.at(i))
                area += l.timeCells[static_cast<std::size_t>(i)].adjusted(-ink, 0, ink, 0);
        }
    }
    if (a.date != b.date || a.live != b.live)
        area += l.date;
    if (a.state != b.state)
        area += l.state;
    if (a.detail != b.detail)
        area += l.detail;
    if (a.offset != b.offset || a.live != b.live)
        area += l.offset;
    if (a.satellites != b.satellites || a.live != b.live)
        area += l.satellites;
    return area;
}

} // namespace

void WallView::setClock(const reports::ClockReport &report, const QString &satellites)
{
    const Shown before = shownBy(*this);
    m_report = report;
    m_satellites = satellites;
    redraw(changedArea(before, shownBy(*this), m_layout, rect()));
}

void WallView::setStatus(const intake::ClockStatus &status)
{
    const Shown before = shownBy(*this);
    const bool newState = status.state != m_status.state;
    m_status = status;
    // Said once per change of state: a screen reader announces the new name of the view that
    // has its focus. The counting detail changes every second and is left to the eye.
    if (newState)
        setAccessibleName(tr("Wall clock: %1").arg(intake::stateWord(status.state)));
    redraw(changedArea(before, shownBy(*this), m_layout, rect()));
}

void WallView::setOffset(const QString &pcMinusClock)
{
    const Shown before = shownBy(*this);
    m_offset = pcMinusClock;
    redraw(changedArea(before, shownBy(*this), m_layout, rect()));
}

void WallView::setNight(const intake::NightDimming &night)
{
    const Shown before = shownBy(*this);
    m_night = night;
    redraw(changedArea(before, shownBy(*this), m_layout, rect()));
}

void WallView::redraw(const QRegion &area)
{
    // A hidden view is drawn whole when it shows.
    if (area.isEmpty() || !isVisible())
        return;
    const auto now = m_now();
    if (m_requested || !m_painted || now - m_lastPaint >= RedrawGap) {
        m_requested = true;
        update(area);
        return;
    }
    m_waiting += area;
    if (!m_redraw->isActive()) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(RedrawGap - (now - m_lastPaint));
        m_redraw->start(static_cast<int>(std::max<long long>(1, left.count())));
    }
}

void WallView::redrawWaiting()
{
    m_redraw->stop();
    if (m_waiting.isEmpty())
        return;
    m_requested = true;
    update(m_waiting);
    m_waiting = QRegion();
}

QColor WallView::shade(std::uint32_t rgb) const
{
    return QColor::fromRgb(static_cast<QRgb>(intake::dimmed(rgb, brightness())));
}

void WallView::paintEvent(QPaintEvent *event)
{
    m_lastPaint = m_now();
    m_painted = true;
    m_requested = false;
    // What waited is in this paint too, if it lies in it; the rest still waits.
    m_waiting -= event->region();

    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QRegion area = event->region();
    for (const QRect &r : area)
        p.fillRect(r, QColor::fromRgb(intake::WallBackground));

    const bool live = intake::showsTime(m_status.state);
    const QColor text = shade(live ? intake::WallLiveText : intake::WallStaleText);
    if (area.intersects(m_layout.time))
        drawTime(p, area);
    if (area.intersects(m_layout.date)) {
        p.setPen(text);
        p.setFont(m_layout.dateFont);
        p.drawText(m_layout.date, Qt::AlignCenter, dateShown());
    }
    if (area.intersects(m_layout.state))
        drawState(p);
    const QColor print = shade(live ? intake::WallSmallText : intake::WallStaleText);
    // Texts that may be wider than the usual are made smaller to fit, never cut.
    const auto fitIn = [&p](const QRect &room, const QFont &font, const QString &line, int align) {
        QFont f = font;
        if (QFontMetricsF(f).horizontalAdvance(line) > room.width())
            f = fittedFont(f, {line}, room.size());
        p.setFont(f);
        p.drawText(room, align, line);
    };
    if (area.intersects(m_layout.detail)) {
        p.setPen(shade(intake::WallSmallText));
        fitIn(m_layout.detail, m_layout.detailFont, detailShown(), Qt::AlignCenter);
    }
    p.setPen(print);
    if (area.intersects(m_layout.offset))
        fitIn(m_layout.offset, m_layout.smallFont, offsetShown(), Qt::AlignLeft | Qt::AlignVCenter);
    if (area.intersects(m_layout.satellites))
        fitIn(m_layout.satellites, m_layout.smallFont, satellitesShown(),
              Qt::AlignRight | Qt::AlignVCenter);
}

void WallView::drawTime(QPainter &p, const QRegion &area)
{
    const bool live = intake::showsTime(m_status.state);
    p.setPen(shade(live ? intake::WallLiveText : intake::WallStaleText));
    p.setFont(m_layout.timeFont);
    const QFontMetricsF fm(m_layout.timeFont);
    // The digits' ink stands in the middle of the band.
    const double digitHigh = fm.tightBoundingRect(QStringLiteral("8")).height();
    const double baseline = m_layout.time.center().y() + digitHigh / 2;
    const QString time = timeShown();
    if (time.size() != 8) {
        p.drawText(QPointF(m_layout.time.center().x() - fm.horizontalAdvance(time) / 2, baseline),
                   time);
        return;
    }
    for (int i = 0; i < 8; ++i) {
        const QRect cell = m_layout.timeCells[static_cast<std::size_t>(i)];
        if (!area.intersects(cell.adjusted(-cell.width(), 0, cell.width(), 0)))
            continue;
        const QString c = time.at(i);
        p.drawText(QPointF(cell.center().x() + 0.5 - fm.horizontalAdvance(c) / 2, baseline), c);
    }
}

void WallView::drawState(QPainter &p)
{
    const intake::StateLook look = intake::stateLook(m_status.state);
    const QColor colour = shade(look.rgb);
    const QFontMetricsF fm(m_layout.stateFont);
    const double s = fm.capHeight();
    const double gap = s / 2;
    const double total = s + gap + fm.horizontalAdvance(look.word);
    const double left = m_layout.state.center().x() + 0.5 - total / 2;
    const double baseline = m_layout.state.center().y() + s / 2;
    const QRectF box(left, baseline - s, s, s);

    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    switch (look.shape) {
    case StateShape::Dash:
        p.drawRect(QRectF(box.left(), box.center().y() - s / 8, s, s / 4));
        break;
    case StateShape::Ring:
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(colour, s / 7));
        p.drawEllipse(box.adjusted(s / 14, s / 14, -s / 14, -s / 14));
        break;
    case StateShape::Disc:
        p.drawEllipse(box);
        break;
    case StateShape::Triangle: {
        QPainterPath path;
        path.moveTo(box.center().x(), box.top());
        path.lineTo(box.right(), box.bottom());
        path.lineTo(box.left(), box.bottom());
        path.closeSubpath();
        p.drawPath(path);
        break;
    }
    case StateShape::Pause:
        p.drawRect(QRectF(box.left() + s / 8, box.top(), s / 4, s));
        p.drawRect(QRectF(box.right() - s * 3 / 8, box.top(), s / 4, s));
        break;
    case StateShape::Square:
        p.drawRect(box.adjusted(s / 16, s / 16, -s / 16, -s / 16));
        break;
    case StateShape::Cross:
        p.setPen(QPen(colour, s / 5, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(box.adjusted(s / 10, s / 10, -s / 10, -s / 10).topLeft(),
                   box.adjusted(s / 10, s / 10, -s / 10, -s / 10).bottomRight());
        p.drawLine(box.adjusted(s / 10, s / 10, -s / 10, -s / 10).bottomLeft(),
                   box.adjusted(s / 10, s / 10, -s / 10, -s / 10).topRight());
        break;
    }
    p.setPen(colour);
    p.setBrush(Qt::NoBrush);
    p.setFont(m_layout.stateFont);
    p.drawText(QPointF(left + s + gap, baseline), look.word);
}

void WallView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_layout = wallLayout(size());
    // Qt draws a resized window whole.
    m_waiting = QRegion();
    m_redraw->stop();
}

void WallView::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        close();
        return;
    case Qt::Key_F11:
        toggleFullScreen();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void WallView::mouseDoubleClickEvent(QMouseEvent *event)
{
    QWidget::mouseDoubleClickEvent(event);
    toggleFullScreen();
}

void WallView::toggleFullScreen()
{
    // A wall shows no pointer; a window on a desk does.
    if (isFullScreen()) {
        unsetCursor();
        showNormal();
        if (m_windowed.isValid())
            setGeometry(m_windowed);
        return;
    }
    m_windowed = geometry();
    // The screen's own size too: a kiosk session with no window manager would not give it.
    if (const QScreen *s = screen())
        setGeometry(s->geometry());
    setCursor(Qt::BlankCursor);
    showFullScreen();
}

void WallView::contextMenuEvent(QContextMenuEvent *event)
{
    openMenu(event->globalPos());
}

void WallView::chooseNight(const intake::NightDimming &night)
{
    setNight(night);
    emit nightChosen(night);
}

QMenu *WallView::openMenu(const QPoint &at)
{
    // Made anew from the night shown; popped up, not run: the clock keeps running behind it.
    delete m_menu;
    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("WallMenu"));

    QMenu *levels = m_menu->addMenu(tr("Night brightness"));
    auto *levelGroup = new QActionGroup(levels);
    QList<int> choices{100, 70, 50, 30, 15};
    if (!choices.contains(m_night.level))
        choices << m_night.level;
    for (const int level : std::as_const(choices)) {
        QAction *a = levels->addAction(level == 100 ? tr("Not dimmed") : tr("%1 %").arg(level));
        a->setCheckable(true);
        a->setChecked(level == m_night.level);
        levelGroup->addAction(a);
        connect(a, &QAction::triggered, this, [this, level] {
            intake::NightDimming night = m_night;
            night.level = level;
            chooseNight(night);
        });
    }

    QMenu *hours = m_menu->addMenu(tr("Night hours"));
    auto *hourGroup = new QActionGroup(hours);
    QList<std::pair<int, int>> spans{{22, 6}, {20, 7}, {18, 8}, {0, 0}};
    const std::pair<int, int> current{m_night.fromHour, m_night.untilHour};
    if (current.first != current.second && !spans.contains(current))
        spans << current;
    for (const auto &[from, until] : std::as_const(spans)) {
        const bool allDay = from == until;
        QAction *a = hours->addAction(allDay ? tr("All day")
                                             : tr("%1:00 to %2:00")
                                                   .arg(from, 2, 10, QLatin1Char('0'))
                                                   .arg(until, 2, 10, QLatin1Char('0')));
        a->setCheckable(true);
        a->setChecked(allDay ? current.first == current.second : current == std::pair{from, until});
        hourGroup->addAction(a);
        connect(a, &QAction::triggered, this, [this, from = from, until = until] {
            intake::NightDimming night = m_night;
            night.fromHour = from;
            night.untilHour = until;
            chooseNight(night);
        });
    }

    m_menu->addSeparator();
    // The keys are named, not bound: the view's own keys work with the menu closed.
    QAction *full = m_menu->addAction(tr("Full screen\tF11"), this, &WallView::toggleFullScreen);
    full->setCheckable(true);
    full->setChecked(isFullScreen());
    m_menu->addAction(tr("Leave the wall view\tEsc"), this, &QWidget::close);
    m_menu->popup(at);
    return m_menu;
}

} // namespace hv::panel
