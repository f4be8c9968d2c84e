// SPDX-License-Identifier: MIT
#include "panel/questionbar.h"

#include "panel/appearance.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace hv::panel {

QuestionBar::QuestionBar(QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("QuestionBar"));
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setAutoFillBackground(true);
    look::paint(this, QPalette::Window, look::QuestionBack);

    m_icon = new QLabel(this);
    m_icon->setObjectName(QStringLiteral("questionIcon"));
    m_icon->setAlignment(Qt::AlignTop);
    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("questionText"));
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    // The text takes the focus too: a keyboard or screen-reader user reads it there, with
    // the answers next in Tab's order.
    m_text->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    m_accept = new QPushButton(this);
    m_accept->setObjectName(QStringLiteral("questionAccept"));
    m_decline = new QPushButton(this);
    m_decline->setObjectName(QStringLiteral("questionDecline"));
    for (QPushButton *b : {m_accept, m_decline}) {
        // Enter on a button gives that button's answer, as in a dialog.
        b->setAutoDefault(true);
        connect(b, &QPushButton::clicked, this, [this, b] { answer(b == m_accept); });
    }
    setTabOrder(m_text, m_accept);
    setTabOrder(m_accept, m_decline);
    takesFocus(false);

    auto *buttons = new QVBoxLayout;
    buttons->addWidget(m_accept);
    buttons->addWidget(m_decline);
    buttons->addStretch();
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(6, 4, 6, 4);
    row->addWidget(m_icon);
    row->addWidget(m_text, 1);
    row->addLayout(buttons);

    m_settle = new QTimer(this);
    m_settle->setSingleShot(true);
    m_settle->setInterval(SettleMs);
    connect(m_settle, &QTimer::timeout, this, &QuestionBar::settle);
    hide();
}

void QuestionBar::ask(const QString &text, const QString &accept, const QString &decline)
{
    if (m_asking && text == m_text->text() && accept == m_accept->text() &&
        decline == m_decline->text())
        return;
    // A button with the focus is about to be unavailable: the focus stays in the bar.
    if (m_accept->hasFocus() || m_decline->hasFocus())
        m_text->setFocus();
    m_asking = true;
    if (m_icon->pixmap().isNull()) {
        const int size = style()->pixelMetric(QStyle::PM_SmallIconSize);
        m_icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(size, size));
    }
    m_text->setText(text);
    m_accept->setText(accept);
    m_decline->setText(decline);
    m_accept->setEnabled(false);
    m_decline->setEnabled(false);
    takesFocus(true);
    setAccessibleDescription(text);
    m_settle->start();
    show();
    // Said as it appears, as a message box would be, without taking the focus from the field
    // the user is in.
    QAccessibleEvent alert(this, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
}

void QuestionBar::withdraw()
{
    if (!m_asking)
        return;
    m_asking = false;
    m_settle->stop();
    hide();
    takesFocus(false);
}

void QuestionBar::takesFocus(bool on)
{
    // Nothing to reach, and nothing nameless to meet, while nothing is asked.
    for (QWidget *w : {static_cast<QWidget *>(m_text), static_cast<QWidget *>(m_accept),
                       static_cast<QWidget *>(m_decline)})
        w->setFocusPolicy(on ? Qt::StrongFocus : Qt::NoFocus);
}

QString QuestionBar::text() const
{
    return m_asking ? m_text->text() : QString();
}

void QuestionBar::settle()
{
    m_settle->stop();
    if (!m_asking)
        return;
    m_accept->setEnabled(true);
    m_decline->setEnabled(true);
}

bool QuestionBar::settled() const
{
    return m_asking && m_decline->isEnabled();
}

int QuestionBar::heightForWidth(int width) const
{
    return layout()->totalHeightForWidth(width);
}

void QuestionBar::keyPressEvent(QKeyEvent *event)
{
    // Keys the bar's own widgets leave: Escape, and Enter away from a button.
    const int key = event->key();
    if (settled() && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier &&
        (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter)) {
        answer(false);
        return;
    }
    QFrame::keyPressEvent(event);
}

void QuestionBar::answer(bool accepted)
{
    if (!settled())
        return;
    withdraw();
    emit answered(accepted);
}

} // namespace hv::panel
