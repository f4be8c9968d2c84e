// SPDX-License-Identifier: MIT
#include "settingsconfirmation.h"

#include <algorithm>
#include <utility>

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

// A setting's readings over a round: each value with how many reports read it, in the order met.
class Votes
{
public:
    void add(int value)
    {
        auto seen = std::find_if(m_counts.begin(), m_counts.end(),
                                 [value](const auto &c) { return c.first == value; });
        if (seen == m_counts.end())
            m_counts.push_back({value, 1});
        else
            ++seen->second;
    }

    // The value read most, when two reports or more read it and no other as many; or the one
    // value read, when it is the one `known` from before.
    std::optional<int> agreed(std::optional<int> known) const
    {
        if (m_counts.size() == 1 && known == m_counts.front().first)
            return known;
        std::optional<int> best;
        int most = 0;
        bool tie = false;
        for (const auto &[value, count] : m_counts) {
            if (count > most) {
                best = value;
                most = count;
                tie = false;
            } else if (count == most) {
                tie = true;
            }
        }
        if (most < 2 || tie)
            return std::nullopt;
        return best;
    }

    // Each value read, in the list's words; two values that read alike (the relay lists' four
    // "-") are told apart by their numbers.
    QStringList words(const ReportSetting &setting) const
    {
        QStringList out;
        for (const auto &[value, count] : m_counts) {
            QString text = setting.words(value);
            const bool alike = std::any_of(m_counts.begin(), m_counts.end(), [&](const auto &c) {
                return c.first != value && setting.words(c.first) == text;
            });
            if (alike)
                text += QStringLiteral(" (%1)").arg(value);
            out << text;
        }
        return out;
    }

private:
    std::vector<std::pair<int, int>> m_counts;
};

} // namespace

QString RoundOutcome::Unconfirmed::text() const
{
    if (readAs.size() == 1)
        return QStringLiteral("%1 read once, as %2").arg(caption, readAs.front());
    return QStringLiteral("%1 read as %2").arg(caption, inWords(readAs));
}

bool RoundOutcome::confirms(const QString &caption) const
{
    return std::none_of(unconfirmed.begin(), unconfirmed.end(),
                        [&](const Unconfirmed &u) { return u.caption == caption; });
}

QStringList RoundOutcome::unconfirmedCaptions() const
{
    QStringList captions;
    for (const Unconfirmed &u : unconfirmed)
        captions << u.caption;
    return captions;
}

RoundOutcome agreementOf(const std::vector<reports::DumpFields> &round, const Known &known)
{
    const auto knownValue = [&known](const QString &caption) -> std::optional<int> {
        const auto it = known.find(caption);
        return it == known.end() ? std::nullopt : std::optional<int>(*it);
    };
    RoundOutcome outcome;
    if (round.empty())
        return outcome;
    outcome.agreed = round.front();

    // The model first: its settings' bits mean what it makes of them. Without agreement on it,
    // only the settings every model has are voted on.
    const std::vector<ReportSetting> shared = reportSettings(-1); // the model, and every model's
    const QString modelCaption = shared.front().caption;
    Votes modelVotes;
    for (const reports::DumpFields &r : round)
        modelVotes.add(r.prodId);
    const std::optional<int> model = modelVotes.agreed(knownValue(modelCaption));
    outcome.modelAgreed = model.has_value();
    const std::vector<ReportSetting> settings = reportSettings(model.value_or(-1));

    for (const ReportSetting &setting : settings) {
        const bool isModel = setting.caption == modelCaption;
        // A model's own setting is read only from the reports of that model.
        const bool everyModel =
            std::any_of(shared.begin(), shared.end(),
                        [&](const ReportSetting &s) { return s.caption == setting.caption; });
        Votes votes;
        for (const reports::DumpFields &r : round) {
            if (everyModel || r.prodId == *model)
                votes.add(setting.value(r));
        }
        if (!isModel)
            ++outcome.settings;
        if (const auto value = votes.agreed(knownValue(setting.caption))) {
            setting.write(outcome.agreed, *value);
            if (!isModel)
                ++outcome.confirmed;
            continue;
        }
        outcome.unconfirmed.append({setting.caption, votes.words(setting)});
    }
    return outcome;
}

SettingsConfirmation::Step SettingsConfirmation::take(const reports::DumpFields &report)
{
    m_differences.clear();
    if (!m_round.empty())
        m_differences = reportDifferences(m_round.back(), report);
    m_round.push_back(report);
    if (m_round.size() == 1)
        return Step::First;
    if (agreementOf(m_round, m_known).unconfirmed.isEmpty()) {
        end();
        return Step::Agrees;
    }
    // The first report was not asked for by the round; every later one was.
    if (static_cast<int>(m_round.size()) - 1 < MostAsks)
        return Step::Differs;
    end();
    return Step::Abandoned;
}

void SettingsConfirmation::restart()
{
    m_round.clear();
    m_differences.clear();
}

void SettingsConfirmation::abandon()
{
    if (!m_round.empty())
        end();
}

void SettingsConfirmation::forget()
{
    restart();
    m_known.clear();
}

void SettingsConfirmation::end()
{
    m_outcome = agreementOf(m_round, m_known);
    m_round.clear();
    const QStringList unconfirmed = m_outcome->unconfirmedCaptions();
    const int model = m_outcome->modelAgreed ? m_outcome->agreed.prodId : -1;
    for (const ReportSetting &s : reportSettings(model)) {
        if (!unconfirmed.contains(s.caption))
            m_known[s.caption] = s.value(m_outcome->agreed);
    }
}

} // namespace hv::config
