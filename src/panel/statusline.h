// SPDX-License-Identifier: MIT
#pragma once

#include <QLabel>
#include <QStringList>

class QFont;

namespace hv::panel {

// A text of several lines on the status line's one: a line that ends in a colon leads into the
// next ("Invalid File:\n..." reads "Invalid File: ..."); other lines are set apart by " - ".
QString statusOneLine(const QString &said);

// How the status line draws `said` in two lines `width` pixels wide: the one-line text, wrapped,
// where it fits. Otherwise what to do (its last line) comes first: on the second line, with what
// happened (the lines before) cut short on the first; or, where what to do needs both lines, it
// alone. A text of one line shows as much of it as the two lines hold. `cut` says whether
// anything was left out.
struct StatusFit
{
    QStringList lines;
    bool cut = false;
};
StatusFit fitStatusLine(const QString &said, const QFont &font, int width);

// The status line: a label two lines high that screen readers meet as a status bar named by
// what it says, so a change of its text is announced as a change of its name, and a reader's
// "read the status bar" command finds it. Its text is always the whole line; a line too long
// for its two lines is drawn as fitStatusLine() fits it, and its tool tip holds the rest.
class StatusLineLabel : public QLabel
{
    Q_OBJECT
public:
    static constexpr int Lines = 2;

    explicit StatusLineLabel(QWidget *parent = nullptr);

    // Shows `said`, which may hold several lines.
    void say(const QString &said);
    // What the label draws now, a line each.
    StatusFit drawn() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int textWidth() const;

    QString m_said;
};

} // namespace hv::panel
