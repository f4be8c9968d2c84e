// SPDX-License-Identifier: MIT
#pragma once

#include <QPointer>
#include <QString>

class QMessageBox;
class QWidget;

namespace hv::panel {

// The seam for warning boxes: the panel reports a failure and carries on, or asks a question
// with two answers.
class Warnings
{
public:
    virtual ~Warnings() = default;
    virtual void warn(const QString &text) = 0;
    // True for `accept`; `decline` is the default answer, and what closing the box means.
    virtual bool ask(const QString &text, const QString &accept, const QString &decline) = 0;
};

// Modal box with the exclamation icon, the application's title and plain text: file names and
// stored values are shown as they are, never as markup.
class MessageBoxWarnings : public Warnings
{
public:
    explicit MessageBoxWarnings(QWidget *parent)
        : m_parent(parent)
    {}
    void warn(const QString &text) override;
    bool ask(const QString &text, const QString &accept, const QString &decline) override;
    void setParentWidget(QWidget *parent) { m_parent = parent; }

    // The program is stopping: the open box closes (a question with its default answer), and
    // what would have been boxed goes to standard error.
    void stop();

private:
    QWidget *m_parent;
    QPointer<QMessageBox> m_open;
    bool m_stopped = false;
};

} // namespace hv::panel
