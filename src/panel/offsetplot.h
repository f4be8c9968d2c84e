// SPDX-License-Identifier: MIT
#pragma once

#include "pctime/offsethistory.h"

#include <QWidget>

#include <chrono>
#include <vector>

namespace hv::panel {

// The last hour's offsets as dots on a time axis, drawn with QPainter alone (Qt Charts would
// cost start-up and memory for one plot). The axis spans what the points need, in steps of a
// round length, until an hour is full: the first minutes are no sliver at its right edge.
class OffsetPlot : public QWidget
{
    Q_OBJECT
public:
    explicit OffsetPlot(const pctime::OffsetHistory &history, QWidget *parent = nullptr);

    // The instant at the right edge; the left edge is span() before it.
    void setNow(std::chrono::steady_clock::time_point now);

    // The time axis: how far back it reaches, and a tick every `tick`.
    struct Axis
    {
        std::chrono::seconds span;
        std::chrono::seconds tick;
    };
    // The shortest of 1, 2, 5, 10, 15, 20, 30 and 60 minutes that holds the oldest point of the
    // hour; the whole hour while there is none.
    Axis axis() const;

    // Where each point of the hour is drawn at the present size, oldest first.
    struct Mark
    {
        QPointF at;
        bool stepped = false;
    };
    std::vector<Mark> marks() const;
    // What the plot shows, in a sentence (its description for screen readers).
    QString summary() const;

    static QColor pointColour() { return QColor(0x1F, 0x5F, 0xBF); }
    static QColor stepColour() { return QColor(0xC0, 0x20, 0x20); }

    QSize sizeHint() const override { return {640, 260}; }
    QSize minimumSizeHint() const override { return {320, 160}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // The y range and its ticks, from the points of the hour.
    struct Scale
    {
        double low = -1, high = 1, step = 0.5;
    };
    Scale scale() const;
    QRectF plotArea() const;
    QPointF position(const pctime::OffsetPoint &p, const Scale &s, const QRectF &area) const;

    const pctime::OffsetHistory &m_history;
    std::chrono::steady_clock::time_point m_now{};
};

} // namespace hv::panel
