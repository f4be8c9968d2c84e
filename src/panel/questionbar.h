// SPDX-License-Identifier: MIT
#pragma once

#include <QFrame>

class QLabel;
class QPushButton;
class QTimer;

namespace hv::panel {

// A question asked inside the window, in a bar above the status line as editors and browsers
// ask theirs: the window keeps running behind it and nothing waits for the answer. It never
// takes the focus; Tab reaches it, its buttons' mnemonics answer from anywhere in the window,
// Enter gives the button with the focus (elsewhere in the bar, the default), Escape the default.
class QuestionBar : public QFrame
{
    Q_OBJECT
public:
    // How long the answers stay unavailable once a question appears or changes: a click or a
    // key aimed at what stood there a moment before answers nothing.
    static constexpr int SettleMs = 1000;

    explicit QuestionBar(QWidget *parent = nullptr);

    // Shows `text` (plain text) with two answers, in place of whatever was asked before, and
    // tells screen readers. The captions carry their mnemonics ("&Set the PC clock"); `decline`
    // is the default answer. The same question asked again changes nothing.
    void ask(const QString &text, const QString &accept, const QString &decline);
    // Takes the question away unanswered.
    void withdraw();
    bool asking() const { return m_asking; }
    QString text() const;

    QLabel *textLabel() const { return m_text; }
    QPushButton *acceptButton() const { return m_accept; }
    QPushButton *declineButton() const { return m_decline; }
    // Runs SettleMs after a question appears and makes its answers available; tests call
    // settle() themselves.
    QTimer *settleTimer() const { return m_settle; }
    void settle();
    bool settled() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

signals:
    // The user's answer: true for `accept`. The bar is gone when this comes.
    void answered(bool accepted);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void answer(bool accepted);
    void takesFocus(bool on);

    QLabel *m_icon = nullptr;
    QLabel *m_text = nullptr;
    QPushButton *m_accept = nullptr;
    QPushButton *m_decline = nullptr;
    QTimer *m_settle = nullptr;
    bool m_asking = false;
};

} // namespace hv::panel
