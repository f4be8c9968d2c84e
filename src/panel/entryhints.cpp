// SPDX-License-Identifier: MIT
#include "panel/entryhints.h"

#include "panel/appearance.h"
#include "panel/plaintext.h"

#include <QFocusFrame>
#include <QLineEdit>
#include <QPainter>

namespace hv::panel {

// A coloured ring around a widget. A focus frame follows the widget's moves and resizes and stays
// out of the accessibility tree, so screen readers meet the box alone.
class MarkFrame : public QFocusFrame
{
public:
    using QFocusFrame::QFocusFrame;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(QPen(look::Attention, 2));
        painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
};

EntryHint::EntryHint(QLineEdit *box, Describe describe)
    : QObject(box)
    , m_box(box)
    , m_describe(std::move(describe))
    , m_frame(new MarkFrame(box))
{
    m_frame->setObjectName(box->objectName() + QStringLiteral("Mark"));
    m_frame->hide(); // shown only while marked
    connect(box, &QLineEdit::textChanged, this, &EntryHint::follow);
    follow(box->text());
}

EntryHint::~EntryHint()
{
    delete m_frame;
}

void EntryHint::follow(const QString &text)
{
    // An empty box is left alone: its placeholder already says what to type.
    const QString note = text.isEmpty() ? QString() : m_describe(text);
    if (note == m_note)
        return;
    const bool wasMarked = marked();
    m_note = note;
    if (marked()) {
        if (!wasMarked) {
            m_ownToolTip = m_box->toolTip();
            m_ownDescription = m_box->accessibleDescription();
            m_frame->setWidget(m_box);
        }
        m_box->setToolTip(plainToolTip(m_note));
        m_box->setAccessibleDescription(m_note);
    } else {
        m_frame->setWidget(nullptr);
        m_box->setToolTip(m_ownToolTip);
        m_box->setAccessibleDescription(m_ownDescription);
    }
    emit markChanged();
}

} // namespace hv::panel
