// SPDX-License-Identifier: MIT
#pragma once

#include "clocksimulator.h"
#include "link/systemseriallink.h"
#include "panel/hv7panel.h"
#include "panel/statusline.h"
#include "panel/warnings.h"
#include "prefs/preferences.h"
#include "recorders.h"
#include "recordingwarnings.h"

#include <QDateTime>
#include <QMetaType>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace hv::test {

// Table columns that say what a case does to the panel or expects of the clock.
using PanelAction = std::function<void(panel::Hv7Panel &)>;
using SettingsChange = std::function<void(clocksim::ClockSettings &)>;

// The panel and the clock simulator on one event loop: the simulator's own pseudo-terminal
// stands behind the entry com1 of a private ports folder, which is all the panel is given.
struct PanelAndClock
{
    explicit PanelAndClock(int model);
    ~PanelAndClock();

    // Empty once the simulator's line and the com1 entry are in place, else why not.
    QString setUpError;

    // Starts the panel as the program does, then drives its tick by hand.
    panel::Hv7Panel &startPanel();
    // Waits for a settings dump to reach the panel and runs the tick that shows it; then the
    // same for each report the panel asks for to confirm it, until it asks no more.
    bool takeDump(int timeoutMs = 5000);
    // The simulator sends a time frame now; waits for it, then runs the tick that shows it.
    bool takeTimeFrame(int timeoutMs = 5000);
    // Clicks "READ DEVICE" and takes the dump: everything sent before has then been handled,
    // since the clock answers in order.
    bool settle(int timeoutMs = 5000);
    // The simulator's notion of now; pinned, so every time frame is known in advance.
    void setHostTime(const QDateTime &utc) { hostMs = utc.toMSecsSinceEpoch(); }
    QString portsDir() const { return dir.filePath(QStringLiteral("ports")); }

    QTemporaryDir dir;
    clocksim::ClockSimulator sim;
    std::unique_ptr<link::SystemSerialLink> link;
    RecordingPcClock pcClock;
    RecordingWarnings warnings;
    std::unique_ptr<prefs::Preferences> prefs;
    std::unique_ptr<panel::Hv7Panel> window;
    qint64 hostMs = 0;
};

// "Name=value" for every control the settings report writes for product prodId, in a fixed
// order; list values as shown, a relay's "-" with its row, since four rows show "-".
QStringList settingsPicture(const panel::Hv7Panel &w, int prodId);
// The picture of the simulator's factory settings for a model.
QStringList factoryPicture(int prodId);
// A picture with some entries replaced, each given as "Name=value".
QStringList withEntries(QStringList picture, const QStringList &changes);
// Clears the controls settingsPicture() covers (lists unselected, SRT blank, check boxes
// turned over), so that only a dump can put them back.
void scrambleSettings(panel::Hv7Panel &w, int prodId);

// Readable one-line forms, so that a mismatch shows every field at once.
QString describe(const clocksim::ClockSettings &s);
QString describe(const clocksim::GnssReceiver &r);

// What Timedis shows for a clock's local time.
QString displayText(const QDateTime &local);
QDateTime utc(int year, int month, int day, int hour, int minute, int second);

} // namespace hv::test

Q_DECLARE_METATYPE(hv::test::PanelAction)
Q_DECLARE_METATYPE(hv::test::SettingsChange)
