// SPDX-License-Identifier: MIT
#include "settingsconfirmation.h"

#include <algorithm>

namespace hv::config {

namespace {

// "-6 and -5", "-6, -5 and +3".
QString inWords(const QStringList &values)
{
    if (values.size() < 2)
        return values.value(0);
    return values.mid(0, values.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") +
           values.last();
}

} // namespace

SettingsConfirmation::Step SettingsConfirmation::take(const reports::DumpFields &report)
{
    m_differences.clear();
    if (m_round.empty()) {
        m_readAs.clear();
        m_round.push_back(report);
        return Step::First;
    }
    m_differences = reportDifferences(m_round.back(), report);
    m_round.push_back(report);
    if (m_differences.isEmpty()) {
        m_confirmed = report;
        m_round.clear();
        return Step::Agrees;
    }
    for (const ReadDifference &d : m_differences) {
        auto seen = std::find_if(m_readAs.begin(), m_readAs.end(),
                                 [&](const auto &entry) { return entry.first == d.caption; });
        if (seen == m_readAs.end()) {
            m_readAs.append({d.caption, {}});
            seen = m_readAs.end() - 1;
        }
        for (const QString &value : {d.first, d.second})
            if (!seen->second.contains(value))
                seen->second.append(value);
    }
    // The first report was not asked for by the round; every later one was.
    if (static_cast<int>(m_round.size()) - 1 < MostAsks)
        return Step::Differs;
    noteDisagreements();
    m_round.clear();
    return Step::Abandoned;
}

void SettingsConfirmation::restart()
{
    m_round.clear();
    m_differences.clear();
    m_readAs.clear();
}

void SettingsConfirmation::abandon()
{
    noteDisagreements();
    m_round.clear();
}

void SettingsConfirmation::noteDisagreements()
{
    m_disagreements.clear();
    for (const auto &[caption, values] : m_readAs)
        m_disagreements << QStringLiteral("%1 read as %2").arg(caption, inWords(values));
}

} // namespace hv::config
