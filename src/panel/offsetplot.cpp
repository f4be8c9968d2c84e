// SPDX-License-Identifier: MIT
#include "panel/offsetplot.h"

#include "pctime/offsetstatistics.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QStyleOptionFocusRect>

#include <algorithm>
#include <cmath>

namespace hv::panel {

using pctime::pointCount;
using pctime::signedMs;
using std::chrono::steady_clock;

namespace {

// 1, 2 or 5 times a power of ten, so that about `ticks` of them span `span`.
double niceStep(double span, int ticks)
{
    const double raw = span / ticks;
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    const double f = raw / magnitude;
    return (f <= 1 ? 1 : f <= 2 ? 2 : f <= 5 ? 5 : 10) * magnitude;
}

// A tick's label with as many decimals as the step needs: "+0.5", "-2", "+0.02".
QString tickLabel(double value, double step)
{
    const int decimals = step >= 1 ? 0 : int(std::ceil(-std::log10(step) - 1e-9));
    if (std::abs(value) < step / 1000)
        value = 0;
    return (value > 0 ? QStringLiteral("+") : QString()) + QString::number(value, 'f', decimals);
}

// The points of the hour that ends at `now`, as a range of the history's deque.
template<typename Points> auto hourOf(const Points &points, steady_clock::time_point now)
{
    const auto byArrival = [](steady_clock::time_point t, const pctime::OffsetPoint &p) {
        return t < p.arrived;
    };
    const auto end = std::upper_bound(points.begin(), points.end(), now, byArrival);
    const auto begin =
        std::upper_bound(points.begin(), end, now - pctime::OffsetHistory::Span, byArrival);
    return std::make_pair(begin, end);
}

// The axis lengths, each with its ticks: six or so of them, at round times.
constexpr std::pair<int, int> Axes[] = {{60, 10},   {120, 20},   {300, 60},   {600, 120},
                                        {900, 180}, {1200, 300}, {1800, 300}, {3600, 600}};

} // namespace

OffsetPlot::Axis OffsetPlot::axis() const
{
    using std::chrono::seconds;
    const auto [begin, end] = hourOf(m_history.points(), m_now);
    const auto hour = std::chrono::duration_cast<seconds>(pctime::OffsetHistory::Span);
    if (begin == end)
        return {hour, seconds(600)};
    const double age = std::chrono::duration<double>(m_now - begin->arrived).count();
    for (const auto &[span, tick] : Axes) {
        if (age <= span)
            return {seconds(span), seconds(tick)};
    }
    return {hour, seconds(600)};
}

OffsetPlot::OffsetPlot(const pctime::OffsetHistory &history, QWidget *parent)
    : QWidget(parent)
    , m_history(history)
{
    setObjectName(QStringLiteral("offsetPlot"));
    setFocusPolicy(Qt::StrongFocus); // so a screen reader can land on it and read its summary
    setAccessibleName(tr("PC minus clock over the last hour"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void OffsetPlot::setNow(steady_clock::time_point now)
{
    m_now = now;
    setAccessibleDescription(summary());
    update();
}

OffsetPlot::Scale OffsetPlot::scale() const
{
    const auto [begin, end] = hourOf(m_history.points(), m_now);
    Scale s;
    if (begin == end)
        return s;
    const auto [low, high] = std::minmax_element(begin, end, [](const auto &a, const auto &b) {
        return a.pcMinusClockMs < b.pcMinusClockMs;
    });
    double lo = low->pcMinusClockMs;
    double hi = high->pcMinusClockMs;
    // A flat line sits in the middle of a millisecond; otherwise a margin keeps the extremes
    // off the frame.
    if (hi - lo < 0.01) {
        lo -= 0.5;
        hi += 0.5;
    } else {
        const double margin = (hi - lo) * 0.05;
        lo -= margin;
        hi += margin;
    }
    s.step = niceStep(hi - lo, 4);
    s.low = std::floor(lo / s.step) * s.step;
    s.high = std::ceil(hi / s.step) * s.step;
    return s;
}

QRectF OffsetPlot::plotArea() const
{
    const QFontMetrics fm(font());
    const qreal left = fm.horizontalAdvance(QStringLiteral("+000.000")) + 10;
    const qreal top = fm.height() + 8;
    const qreal bottom = 2 * fm.height() + 8;
    return QRectF(left, top, std::max<qreal>(1, width() - left - 12),
                  std::max<qreal>(1, height() - top - bottom));
}

QPointF OffsetPlot::position(const pctime::OffsetPoint &p, const Scale &s, const QRectF &area) const
{
    using Seconds = std::chrono::duration<double>;
    const double age = Seconds(m_now - p.arrived).count();
    const double span = Seconds(axis().span).count();
    const double x = area.right() - age / span * area.width();
    const double y = area.bottom() - (p.pcMinusClockMs - s.low) / (s.high - s.low) * area.height();
    return {x, y};
}

std::vector<OffsetPlot::Mark> OffsetPlot::marks() const
{
    const auto [begin, end] = hourOf(m_history.points(), m_now);
    const Scale s = scale();
    const QRectF area = plotArea();
    std::vector<Mark> marks;
    marks.reserve(std::size_t(end - begin));
    for (auto p = begin; p != end; ++p)
        marks.push_back({position(*p, s, area), p->use == pctime::OffsetUse::Stepped});
    return marks;
}

QString OffsetPlot::summary() const
{
    const auto [begin, end] = hourOf(m_history.points(), m_now);
    if (begin == end)
        return tr("No confirmed frame in the last hour.");
    const auto count = int(end - begin);
    const auto steps = int(std::count_if(
        begin, end, [](const auto &p) { return p.use == pctime::OffsetUse::Stepped; }));
    const auto [low, high] = std::minmax_element(begin, end, [](const auto &a, const auto &b) {
        return a.pcMinusClockMs < b.pcMinusClockMs;
    });
    return tr("%1 over the last hour, from %2 to %3; %4.")
        .arg(pointCount(count), signedMs(low->pcMinusClockMs), signedMs(high->pcMinusClockMs),
             steps == 0   ? tr("no step of the PC clock")
             : steps == 1 ? tr("the PC clock was stepped once")
                          : tr("the PC clock was stepped %1 times").arg(steps));
}

void OffsetPlot::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    const QColor ink(0x20, 0x20, 0x20);
    const QColor grid(0xD8, 0xD8, 0xD8);
    const QFontMetrics fm(font());
    const QRectF area = plotArea();
    const Scale s = scale();

    // Grid and labels: a line per tick of milliseconds, one per ten minutes.
    painter.setPen(grid);
    for (double v = s.low; v <= s.high + s.step / 2; v += s.step) {
        const qreal y = area.bottom() - (v - s.low) / (s.high - s.low) * area.height();
        painter.setPen(std::abs(v) < s.step / 1000 ? ink : grid);
        painter.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
        painter.setPen(ink);
        const QRectF label(0, y - fm.height() / 2.0, area.left() - 6, fm.height());
        painter.drawText(label, Qt::AlignRight | Qt::AlignVCenter, tickLabel(v, s.step));
    }
    // A line per tick of the time axis, in seconds while ticks are shorter than a minute.
    const Axis time = axis();
    const bool inSeconds = time.tick < std::chrono::minutes(1);
    const auto span = time.span.count();
    for (auto ago = span; ago >= 0; ago -= time.tick.count()) {
        const qreal x = area.right() - double(ago) / double(span) * area.width();
        painter.setPen(grid);
        painter.drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
        painter.setPen(ink);
        const QString text = ago == 0 ? tr("now") : QString::number(inSeconds ? -ago : -ago / 60);
        const QRectF label(x - 30, area.bottom() + 2, 60, fm.height());
        painter.drawText(label, Qt::AlignHCenter | Qt::AlignTop, text);
    }
    painter.drawText(
        QRectF(area.left(), area.bottom() + 2 + fm.height(), area.width(), fm.height()),
        Qt::AlignHCenter | Qt::AlignTop, inSeconds ? tr("seconds ago") : tr("minutes ago"));
    painter.drawText(QRectF(4, 2, width() / 2.0, fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     tr("ms, PC minus clock"));
    painter.drawRect(area);

    // The legend, top right: a dot is a measured offset, a triangle a step of the PC's clock.
    const QString stepped = tr("PC stepped");
    const QString measured = tr("offset");
    qreal x = width() - 12 - fm.horizontalAdvance(stepped);
    const qreal middle = 2 + fm.height() / 2.0;
    painter.drawText(QPointF(x, 2 + fm.ascent()), stepped);
    x -= 12;
    QPainterPath triangle;
    triangle.moveTo(x, middle - 5);
    triangle.lineTo(x - 4, middle + 3);
    triangle.lineTo(x + 4, middle + 3);
    triangle.closeSubpath();
    painter.fillPath(triangle, stepColour());
    x -= 16 + fm.horizontalAdvance(measured);
    painter.drawText(QPointF(x, 2 + fm.ascent()), measured);
    painter.fillRect(QRectF(x - 8, middle - 1.5, 3, 3), pointColour());

    const std::vector<Mark> all = marks();
    if (all.empty()) {
        painter.drawText(area, Qt::AlignCenter, tr("No confirmed frame in the last hour"));
    }
    // Dots first, steps on top of them.
    for (const Mark &m : all) {
        if (!m.stepped)
            painter.fillRect(QRectF(m.at.x() - 1.5, m.at.y() - 1.5, 3, 3), pointColour());
    }
    for (const Mark &m : all) {
        if (!m.stepped)
            continue;
        QPainterPath mark;
        mark.moveTo(m.at.x(), m.at.y() - 5);
        mark.lineTo(m.at.x() - 4, m.at.y() + 3);
        mark.lineTo(m.at.x() + 4, m.at.y() + 3);
        mark.closeSubpath();
        painter.fillPath(mark, stepColour());
    }

    if (hasFocus()) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
}

} // namespace hv::panel
