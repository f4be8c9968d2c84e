// SPDX-License-Identifier: MIT
#pragma once

#include <QPointer>
#include <QString>

class QFocusFrame;
class QWidget;

namespace hv::panel {

// The attention frame: a coloured ring around a control whose value needs a second look, with a
// note as its tool tip and accessible description. Unmarked, the control keeps its own look,
// tool tip and description. The ring is named after the control, "TimeZoneMark".
class AttentionMark
{
public:
    explicit AttentionMark(QWidget *control);
    ~AttentionMark();
    AttentionMark(const AttentionMark &) = delete;
    AttentionMark &operator=(const AttentionMark &) = delete;

    // A note marks the control; an empty one takes the mark away.
    void setNote(const QString &note);
    QString note() const { return m_note; }
    bool marked() const { return !m_note.isEmpty(); }

private:
    QWidget *m_control;
    QPointer<QFocusFrame> m_frame; // a child of the control's parent while shown
    QString m_note;
    QString m_ownToolTip; // the control's own, while a note stands in for it
    QString m_ownDescription;
};

} // namespace hv::panel
