// SPDX-License-Identifier: MIT
#pragma once

#include "config/settingscheck.h"
#include "reports/dumpdecode.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace hv::config {

// A settings report carries no checksum, so one damaged byte could name any setting. A report is
// trusted once the next one reads the same: after the first report of a round the panel asks
// again, and again while two reports in a row differ, at most MostAsks times.
class SettingsConfirmation
{
public:
    static constexpr int MostAsks = 4; // once, then up to three more times

    enum class Step {
        First,     // a round's first report: show it, and ask again
        Differs,   // it differs from the one before: ask again
        Agrees,    // it reads as the one before: confirmed
        Abandoned, // it differs, and the round has asked MostAsks times
    };

    // A report arrived: what to do with it. A report that comes while no round runs opens one.
    Step take(const reports::DumpFields &report);
    // The settings differing between the report taken and the one before it (Differs, Abandoned).
    const QList<ReadDifference> &differences() const { return m_differences; }
    // The report that two in a row agreed on, of the last round that ended so.
    const std::optional<reports::DumpFields> &confirmed() const { return m_confirmed; }

    // The clock was asked anew (READ DEVICE, or after changing its settings): the next report
    // opens a new round, not compared with what came before.
    void restart();
    // The clock did not answer the round's request: it ends without agreement.
    void abandon();
    // A round has begun and not yet ended.
    bool running() const { return !m_round.empty(); }

    // Each setting the last round without agreement read in more than one way, in the order
    // the round met them: "Time Zone read as -6 and -5".
    QStringList disagreements() const { return m_disagreements; }

private:
    void noteDisagreements();

    std::vector<reports::DumpFields> m_round; // this round's reports, oldest first
    QList<ReadDifference> m_differences;
    std::optional<reports::DumpFields> m_confirmed;
    // Every value each differing setting was read as, in the round so far.
    QList<QPair<QString, QStringList>> m_readAs;
    QStringList m_disagreements;
};

} // namespace hv::config
