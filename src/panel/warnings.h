// SPDX-License-Identifier: MIT
#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>

class QMessageBox;
class QWidget;

namespace hv::panel {

// The seam for warning boxes: the panel reports a failure and carries on, or asks a question
// with two answers.
class Warnings
{
public:
    virtual ~Warnings() = default;
    // Shows `text` and returns at once: nothing the panel does waits for the box to close.
    virtual void warn(const QString &text) = 0;
    // True for `accept`; `decline` is the default answer, and what closing the box means.
    // Waits for the answer: only for questions that come from the user's own click, never
    // from the tick.
    virtual bool ask(const QString &text, const QString &accept, const QString &decline) = 0;
};

// Boxes with the exclamation icon, the application's title and plain text: file names and
// stored values are shown as they are, never as markup. A warning is modal to the window but
// runs no loop of its own: the window's event loop, and so the time display, go on while it is
// open. One warning shows at a time; the next opens when it is closed, and a text already
// showing or waiting is not shown twice.
class MessageBoxWarnings : public Warnings
{
public:
    explicit MessageBoxWarnings(QWidget *parent)
        : m_parent(parent)
    {}
    ~MessageBoxWarnings() override;
    void warn(const QString &text) override;
    bool ask(const QString &text, const QString &accept, const QString &decline) override;
    void setParentWidget(QWidget *parent) { m_parent = parent; }

    // The warning on screen, if any; the texts waiting behind it.
    QMessageBox *openBox() const;
    QStringList waiting() const { return m_waiting; }

    // The program is stopping: the open boxes close (a question with its default answer), and
    // what they, the waiting warnings and anything later would have said goes to standard error.
    void stop();

private:
    void showNext();

    QWidget *m_parent;
    QPointer<QMessageBox> m_open;
    QPointer<QMessageBox> m_asking;
    QStringList m_waiting;
    bool m_stopped = false;
};

} // namespace hv::panel
