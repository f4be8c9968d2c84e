// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>

namespace hv::clocksim {

// Points the panel's entry comN at our line and puts back whatever stood there before. What it
// replaces waits beside the entry in a side file (comN.clocksim-saved-<pid>-<ms>, the entry
// itself moved aside; comN.clocksim-empty-<pid>-<ms> when there was none), so that a later run
// puts it back when this one is killed before it can.
class PortLink
{
public:
    PortLink() = default;
    PortLink(const PortLink &) = delete;
    PortLink &operator=(const PortLink &) = delete;
    ~PortLink() { restore(); }

    // Creates the folder as needed; first puts back what runs that have ended left aside, then
    // keeps the entry there now aside until restore().
    bool point(const QString &portsDir, int number, const QString &target, QString *error);
    // Replaces the link's target in one step (the panel never sees the entry missing).
    bool repoint(const QString &target, QString *error);
    void restore();

    bool isActive() const { return m_active; }
    QString entryPath() const { return m_entry; }
    // What point() put back for runs that ended without doing so, a sentence each.
    QStringList recovered() const { return m_recovered; }

private:
    void recoverAbandoned(const QString &portsDir, const QString &name);

    bool m_active = false;
    QString m_entry;
    QString m_side; // this run's side file
    QStringList m_recovered;
};

} // namespace hv::clocksim
