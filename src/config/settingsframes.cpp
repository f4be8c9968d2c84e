// SPDX-License-Identifier: MIT
#include "settingsframes.h"

#include "timeentry.h"

#include "link/commandcodes.h"
#include "link/commandframe.h"
#include "models/clockmodels.h"

#include <QStringList>

#include <cstdint>

namespace hv::config {

namespace code = hv::link::code;
using hv::link::commandFrame;

namespace {

// Gathers the frames of one transmission and the captions of the lists that had nothing to send.
class SettingsFrameList
{
public:
    // A one-argument frame from a list row or item data; a value outside a byte is no value.
    void add(std::uint8_t frameCode, int value, const QString &caption)
    {
        // A missing value does not stop the gathering: its caption is noted and the later calls
        // still run, so one refusal can name every list without a selection. Row 0 is a real value
        // and passes; -1 and 256 do not.
        if (value < 0 || value > 255) {
            m_missing << caption;
            return;
        }
        m_writes.push_back(commandFrame(frameCode, {static_cast<std::uint8_t>(value)}));
    }

    // The relay frames carry a minute and a second list; either may lack a value.
    void addRelay(int relay, int minute, int second)
    {
        // Relays count from 0 here and from 1 in the captions, so relay 2 uses the code two above
        // Relay1 and is named "Relay 3". The four codes must therefore be consecutive.
        const auto frameCode = static_cast<std::uint8_t>(code::Relay1 + relay);
        const QString number = QString::number(relay + 1);
        const bool minuteOk = minute >= 0 && minute <= 255;
        const bool secondOk = second >= 0 && second <= 255;
        // Each half is tested on its own, so a relay lacking both is named twice, minute first.
        if (!minuteOk)
            m_missing << QStringLiteral("Relay %1 minute").arg(number);
        if (!secondOk)
            m_missing << QStringLiteral("Relay %1 second").arg(number);
        if (minuteOk && secondOk)
            m_writes.push_back(commandFrame(
                frameCode, {static_cast<std::uint8_t>(minute), static_cast<std::uint8_t>(second)}));
    }

    // Takes the frame unchecked; a caller whose frame may be empty has to test it first.
    void addFrame(QByteArray frame) { m_writes.push_back(std::move(frame)); }

    // Moves the gathered frames out, so it is the last call on the list.
    SettingsPlan plan() &&
    {
        SettingsPlan result;
        // All or nothing: a single missing caption leaves `writes` empty, even when other frames
        // were built.
        if (m_missing.isEmpty()) {
            result.writes = std::move(m_writes);
            return result;
        }
        result.refusal =
            QStringLiteral("Nothing was sent: no value is selected for %1. Press READ DEVICE to "
                           "read the clock's settings first.")
                .arg(m_missing.join(QStringLiteral(", ")));
        return result;
    }

private:
    std::vector<QByteArray> m_writes;
    QStringList m_missing;
};

} // namespace

// The order and captions match those in settingscheck.cpp, which lists differences in the order
// sent; change both together.
SettingsPlan settingsWrites(const PanelSettings &settings, int prodId)
{
    SettingsFrameList frames;
    frames.add(code::TimeZone, settings.timeZoneCode, QStringLiteral("Time Zone"));
    frames.addFrame(
        commandFrame(code::AutoDst, {settings.autoDst ? std::uint8_t{1} : std::uint8_t{0}}));
    frames.add(code::TimeCode, settings.orlixMode, QStringLiteral("Orlix Time Code"));
    frames.add(code::Kr1HourFormat, settings.kr1Mode, QStringLiteral("KR1 Hour Format"));
    frames.add(code::DisplayFormat, settings.displayMode, QStringLiteral("Display Format"));
    frames.add(code::SmpteMode, settings.smpteMode, QStringLiteral("SMPTE Mode"));
    frames.add(code::SmpteDate, settings.smpteDate, QStringLiteral("SMPTE Date"));
    frames.add(code::SmpteWindow, settings.smpteWindow, QStringLiteral("SMPTE Window"));
    frames.addFrame(commandFrame(code::ResyncEnable,
                                 {settings.resyncEnable ? std::uint8_t{1} : std::uint8_t{0}}));

    // An empty frame means the text gave no time to send. That skips the setting without refusing
    // the rest, unlike a list with no selection.
    const QByteArray resync = resyncTimeFrame(settings.resyncTime);
    if (!resync.isEmpty())
        frames.addFrame(resync);

    // Only the lists this model uses are looked at, so an unselected offset cannot block sending
    // to a model without offsets.
    const models::Extras extras = models::clockModel(prodId).extras;
    if (extras == models::Extras::Offsets) {
        frames.add(code::SecondOffset, settings.secOffset, QStringLiteral("Second Offset"));
        // The clock counts millisecond offsets from 1; row 0 goes out as 1.
        const int milli = settings.milliOffset < 0 ? -1 : settings.milliOffset + 1;
        // No selection stays -1, since adding 1 would give 0, which passes as a value. Row 4 goes
        // out as 5.
        frames.add(code::MilliOffset, milli, QStringLiteral("Millisecond Offset"));
    } else if (extras == models::Extras::StepsAndPolarity) {
        frames.add(code::SyncPolarity, settings.syncPol, QStringLiteral("Sync Polarity"));
    }

    for (int relay = 0; relay < 4; ++relay)
        frames.addRelay(relay, settings.relayMin[static_cast<std::size_t>(relay)],
                        settings.relaySec[static_cast<std::size_t>(relay)]);

    // Comes last so that the report it asks for follows all the writes and can be compared with
    // them.
    frames.addFrame(hv::link::readDeviceFrame());
    return std::move(frames).plan();
}

QByteArray resyncTimeFrame(const QString &text)
{
    return typedTimeFrame(code::ResyncTime, text);
}

} // namespace hv::config
