// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QLineEdit;

namespace hv::panel {

class MarkFrame;

// Marks a typed-value box whose text SEND will change or not send at all: a coloured frame
// around it and the note as its tool tip; otherwise the box keeps its own look and tool tip.
class EntryHint : public QObject
{
    Q_OBJECT
public:
    // What SEND would make of a text: empty when the text goes out as typed.
    using Describe = std::function<QString(const QString &text)>;

    // Follows `box` as its text changes; a child of the box, so it lives as long as the box.
    EntryHint(QLineEdit *box, Describe describe);
    ~EntryHint() override;

    // The note the box shows; empty while it is not marked.
    QString note() const { return m_note; }
    bool marked() const { return !m_note.isEmpty(); }

signals:
    void markChanged();

private:
    void follow(const QString &text);

    QLineEdit *m_box;
    Describe m_describe;
    QPointer<MarkFrame> m_frame; // a child of the box's parent while shown
    QString m_note;
    QString m_ownToolTip; // the box's own, while a note stands in for it
    QString m_ownDescription;
};

} // namespace hv::panel
