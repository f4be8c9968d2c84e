// SPDX-License-Identifier: MIT
#include "panel/periodbox.h"

#include <QLineEdit>

#include <algorithm>

namespace hv::panel {

PeriodBoxInput::PeriodBoxInput(QLineEdit *box)
    : QValidator(box)
    , m_box(box)
    , m_before(box->text())
{
    // The rule below keeps typing to four characters; the box itself must take a longer text
    // whole, so that a paste is filtered before it is cut, and a stored period shows in full.
    box->setMaxLength(32767);
    box->setValidator(this);
    connect(box, &QLineEdit::textChanged, this, [this](const QString &text) { m_before = text; });
}

QValidator::State PeriodBoxInput::validate(QString &input, int &pos) const
{
    // What the edit kept of the old text: a common head and tail; what lies between came in.
    const qsizetype shorter = std::min(m_before.size(), input.size());
    qsizetype head = 0;
    while (head < shorter && m_before.at(head) == input.at(head))
        ++head;
    qsizetype tail = 0;
    while (tail < shorter - head &&
           m_before.at(m_before.size() - 1 - tail) == input.at(input.size() - 1 - tail))
        ++tail;
    const QString came = input.mid(head, input.size() - head - tail);
    if (came.isEmpty())
        return Acceptable; // a deletion: what is left stays as it was

    QString digits;
    for (const QChar c : came) {
        if (c >= u'0' && c <= u'9')
            digits += c;
    }
    const qsizetype room = std::max<qsizetype>(0, TypedLength - head - tail);
    digits.truncate(room);
    // Nothing of it may come in: the box refuses the whole edit, a selection it would have
    // replaced included.
    if (digits.isEmpty())
        return Invalid;
    input = input.left(head) + digits + input.right(tail);
    pos = int(head + digits.size());
    return Acceptable;
}

void PeriodBoxInput::show(const QString &text)
{
    m_box->setValidator(nullptr);
    m_box->setText(text);
    m_box->setValidator(this);
    m_before = text; // also while the box's signals are blocked
}

} // namespace hv::panel
