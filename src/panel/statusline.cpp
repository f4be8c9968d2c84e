// SPDX-License-Identifier: MIT
#include "panel/statusline.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>

namespace hv::panel {

namespace {

// `text` word-wrapped to `width`, a line each.
QStringList wrapped(const QString &text, const QFont &font, int width)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

} // namespace

QString statusOneLine(const QString &said)
{
    return QString(said)
        .replace(QStringLiteral(":\n"), QStringLiteral(": "))
        .replace(QLatin1Char('\n'), QStringLiteral(" - "));
}

StatusFit fitStatusLine(const QString &said, const QFont &font, int width)
{
    const QString whole = statusOneLine(said);
    const QStringList lines = wrapped(whole, font, width);
    if (lines.size() <= StatusLineLabel::Lines)
        return {lines, false};
    const QFontMetrics metrics(font);
    const qsizetype step = said.lastIndexOf(QLatin1Char('\n'));
    if (step < 0) {
        // One sentence: as much of it as the two lines hold.
        const QString rest = whole.mid(lines.front().size()).trimmed();
        return {{lines.front(), metrics.elidedText(rest, Qt::ElideRight, width)}, true};
    }
    // What to do comes first: what happened was in the box, and stays in the tool tip.
    const QString toDo = statusOneLine(said.mid(step + 1));
    const QStringList toDoLines = wrapped(toDo, font, width);
    if (toDoLines.size() == 1)
        return {{metrics.elidedText(statusOneLine(said.left(step)), Qt::ElideRight, width), toDo},
                true};
    const QString rest = toDo.mid(toDoLines.front().size()).trimmed();
    return {{toDoLines.front(), metrics.elidedText(rest, Qt::ElideRight, width)}, true};
}

StatusLineLabel::StatusLineLabel(QWidget *parent)
    : QLabel(parent)
{
    setWordWrap(true);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void StatusLineLabel::say(const QString &said)
{
    m_said = said;
    setText(statusOneLine(said));
}

int StatusLineLabel::textWidth() const
{
    // A little room to spare: the label lays its text out on its own.
    return contentsRect().width() - 2 * std::max(indent(), 0) - 4;
}

StatusFit StatusLineLabel::drawn() const
{
    return fitStatusLine(m_said, font(), textWidth());
}

void StatusLineLabel::paintEvent(QPaintEvent *event)
{
    const StatusFit fit = drawn();
    if (!fit.cut) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    drawFrame(&painter);
    painter.setPen(palette().color(foregroundRole()));
    const QRect area = contentsRect().adjusted(std::max(indent(), 0), 0, 0, 0);
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter, fit.lines.join(QLatin1Char('\n')));
}

} // namespace hv::panel
