// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QLineEdit;

namespace hv::panel {

class AttentionMark;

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
    QString note() const;
    bool marked() const;

signals:
    void markChanged();

private:
    void follow(const QString &text);

    Describe m_describe;
    std::unique_ptr<AttentionMark> m_mark;
};

} // namespace hv::panel
