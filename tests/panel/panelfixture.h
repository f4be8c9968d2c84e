// SPDX-License-Identifier: MIT
#pragma once

#include "fakeseriallink.h"
#include "panel/hv7panel.h"
#include "panel/preferences.h"
#include "panel/warnings.h"
#include "recorders.h"
#include "recordingwarnings.h"
#include "wire.h"

#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <memory>

namespace hv::test {

// Frames arrive a second apart, as a clock sends them: every delivery to the window is stamped
// one second after the one before. Dates from `earliest` on count as plausible (by default from
// 2000, so the rows can use fixed dates of their own); an invalid date keeps the program's own.
inline void pinTime(panel::Hv7Panel &w, const QDate &earliest = QDate(2000, 1, 1))
{
    auto now = std::make_shared<std::chrono::steady_clock::time_point>();
    w.setSteadyClock([now] { return *now += std::chrono::seconds(1); });
    if (earliest.isValid())
        w.setEarliestPlausibleDate(earliest);
}

// A panel over a fake serial line, a recording PC clock and preferences in a temporary folder.
struct PanelFixture
{
    QTemporaryDir dir;
    FakeSerialLink link;
    RecordingPcClock pcClock;
    RecordingWarnings warnings;
    std::unique_ptr<panel::Preferences> prefs;
    std::unique_ptr<panel::Hv7Panel> window;
    QDate earliest{2000, 1, 1}; // see pinTime()

    PanelFixture() { prefs = std::make_unique<panel::Preferences>(prefsFile()); }

    QString prefsFile() const { return dir.filePath(QStringLiteral("HV7PANEL/HV7PANEL.conf")); }

    // Stores a preference before start-up, as an earlier run would have.
    void store(const QString &key, const QString &value)
    {
        QSettings s(prefsFile(), QSettings::IniFormat);
        s.setValue(QStringLiteral("Startup/") + key, value);
    }
    QString stored(const QString &key) const
    {
        QSettings s(prefsFile(), QSettings::IniFormat);
        return s.value(QStringLiteral("Startup/") + key).toString();
    }

    panel::Hv7Panel &create()
    {
        window = std::make_unique<panel::Hv7Panel>(link, pcClock, warnings, *prefs);
        pinTime(*window, earliest);
        return *window;
    }
    panel::Hv7Panel &start()
    {
        create().startUp();
        window->stopTicking(); // tests drive the tick themselves
        return *window;
    }
};

using wire::bytes;
using wire::dumpFrame;
using wire::hex;

// A time frame by its fields (positions 6 to 12 of the payload).
inline QByteArray timeFrame(int sec, int day, int month, int year, int hour, int minute, int sats)
{
    return wire::timeFrame(wire::timePayload(sec, day, month, year, hour, minute, sats));
}

} // namespace hv::test
