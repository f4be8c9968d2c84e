// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

class QWidget;

namespace hv::panel {

// The seam for warning boxes: the panel reports a failure and carries on.
class Warnings
{
public:
    virtual ~Warnings() = default;
    virtual void warn(const QString &text) = 0;
};

// Modal box with the exclamation icon, one OK button and the application's title.
class MessageBoxWarnings : public Warnings
{
public:
    explicit MessageBoxWarnings(QWidget *parent)
        : m_parent(parent)
    {}
    void warn(const QString &text) override;
    void setParentWidget(QWidget *parent) { m_parent = parent; }

private:
    QWidget *m_parent;
};

} // namespace hv::panel
