// SPDX-License-Identifier: MIT
#pragma once

#include "config/settingscheck.h"
#include "reports/dumpdecode.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace hv::config {

// The value each setting had when a round last agreed on it, by caption.
using Known = QHash<QString, int>;

// What a round of settings reports agreed on, setting by setting.
struct RoundOutcome
{
    // A setting no two reports of the round agreed on, with every value it was read as, in
    // the order the round met them.
    struct Unconfirmed
    {
        QString caption;
        QStringList readAs;
        // "Time Zone read as -2.5 and -5"; "Time Zone read once, as -2.5".
        QString text() const;
    };

    // The values agreed on; a setting named in `unconfirmed` holds no meaning here.
    reports::DumpFields agreed;
    // The model was agreed on: its settings (the offsets, or the sync polarity) were voted on
    // as it reads them. Otherwise "Model" is among the unconfirmed and only the settings every
    // model has were voted on.
    bool modelAgreed = false;
    // In the order "SEND SETTINGS" sends them.
    QList<Unconfirmed> unconfirmed;
    // The settings voted on, the model not counted, and how many of them were agreed on.
    int settings = 0;
    int confirmed = 0;

    bool confirms(const QString &caption) const;
    QStringList unconfirmedCaptions() const;
};

// A settings report carries no checksum, so one damaged byte could name any setting. Each
// setting is taken once two reports of a round agree on it (and no other value was read as
// often): after the round's first report the panel asks again, and again while some setting
// has no such agreement, at most MostAsks times. The round then ends with what it agreed on.
// A setting the round read one way only, the way an earlier round agreed on, is taken too:
// the earlier agreement is the second report, and a round cut short by a clock that stopped
// answering does not undo what is known.
class SettingsConfirmation
{
public:
    static constexpr int MostAsks = 4; // once, then up to three more times

    enum class Step {
        First,     // a round's first report: ask again
        Differs,   // some setting has no two reports agreeing yet: ask again
        Agrees,    // every setting has two reports agreeing: the round ends
        Abandoned, // the round has asked MostAsks times, and some setting has no agreement
    };

    // A report arrived: what to do with it. A report that comes while no round runs opens one.
    Step take(const reports::DumpFields &report);
    // The settings differing between the report taken and the one before it.
    const QList<ReadDifference> &differences() const { return m_differences; }
    // What the last round that ended agreed on.
    const std::optional<RoundOutcome> &outcome() const { return m_outcome; }

    // The clock was asked anew (READ DEVICE, or after changing its settings): the next report
    // opens a new round, not counted with what came before.
    void restart();
    // The clock did not answer the round's request: the round ends with what it has read (one
    // report alone agrees on nothing).
    void abandon();
    // A round has begun and not yet ended.
    bool running() const { return !m_round.empty(); }
    // Forgets what earlier rounds agreed on: the clock on the line may be another one.
    void forget();

private:
    void end();

    std::vector<reports::DumpFields> m_round; // this round's reports, oldest first
    QList<ReadDifference> m_differences;
    std::optional<RoundOutcome> m_outcome;
    Known m_known;
};

// What the reports of one round agree on, with what earlier rounds agreed on; see
// SettingsConfirmation.
RoundOutcome agreementOf(const std::vector<reports::DumpFields> &round, const Known &known = {});

} // namespace hv::config
