// SPDX-License-Identifier: MIT
#include "panel/attentionmark.h"

#include "panel/appearance.h"
#include "panel/plaintext.h"

#include <QFocusFrame>
#include <QPainter>

namespace hv::panel {

namespace {

// A focus frame follows the control's moves and resizes and stays out of the accessibility
// tree, so screen readers meet the control alone.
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

} // namespace

AttentionMark::AttentionMark(QWidget *control)
    : m_control(control)
    , m_frame(new MarkFrame(control))
{
    m_frame->setObjectName(control->objectName() + QStringLiteral("Mark"));
    m_frame->hide(); // shown only while marked
}

AttentionMark::~AttentionMark()
{
    delete m_frame;
}

void AttentionMark::setNote(const QString &note)
{
    if (note == m_note)
        return;
    const bool wasMarked = marked();
    m_note = note;
    if (marked()) {
        if (!wasMarked) {
            m_ownToolTip = m_control->toolTip();
            m_ownDescription = m_control->accessibleDescription();
            m_frame->setWidget(m_control);
        }
        m_control->setToolTip(plainToolTip(m_note));
        m_control->setAccessibleDescription(m_note);
    } else {
        m_frame->setWidget(nullptr);
        m_control->setToolTip(m_ownToolTip);
        m_control->setAccessibleDescription(m_ownDescription);
    }
}

} // namespace hv::panel
