// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

namespace hv::clocksim {

// Points the panel's entry comN at our line and puts back whatever stood there before.
class PortLink
{
public:
    PortLink() = default;
    PortLink(const PortLink &) = delete;
    PortLink &operator=(const PortLink &) = delete;
    ~PortLink() { restore(); }

    // Creates the folder as needed; an entry already there is kept aside until restore().
    bool point(const QString &portsDir, int number, const QString &target, QString *error);
    // Replaces the link's target in one step (the panel never sees the entry missing).
    bool repoint(const QString &target, QString *error);
    void restore();

    bool isActive() const { return m_active; }
    QString entryPath() const { return m_entry; }

private:
    enum class Before { Nothing, Link, Other };
    bool m_active = false;
    Before m_before = Before::Nothing;
    QString m_entry;
    QString m_oldTarget;
    QString m_backup;
};

} // namespace hv::clocksim
