// SPDX-License-Identifier: MIT
#include "panel/entryhints.h"

#include "panel/attentionmark.h"

#include <QLineEdit>

namespace hv::panel {

EntryHint::EntryHint(QLineEdit *box, Describe describe)
    : QObject(box)
    , m_describe(std::move(describe))
    , m_mark(std::make_unique<AttentionMark>(box))
{
    connect(box, &QLineEdit::textChanged, this, &EntryHint::follow);
    follow(box->text());
}

EntryHint::~EntryHint() = default;

QString EntryHint::note() const
{
    return m_mark->note();
}

bool EntryHint::marked() const
{
    return m_mark->marked();
}

void EntryHint::follow(const QString &text)
{
    // An empty box is left alone: its placeholder already says what to type.
    const QString note = text.isEmpty() ? QString() : m_describe(text);
    if (note == m_mark->note())
        return;
    m_mark->setNote(note);
    emit markChanged();
}

} // namespace hv::panel
