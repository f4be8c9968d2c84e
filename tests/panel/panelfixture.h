// SPDX-License-Identifier: MIT
#pragma once

#include "fakeseriallink.h"
#include "panel/hv7panel.h"
#include "panel/questionbar.h"
#include "panel/statusline.h"
#include "panel/warnings.h"
#include "prefs/preferences.h"
#include "recorders.h"
#include "recordingwarnings.h"
#include "wire.h"

#include <QDateTime>
#include <QPushButton>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>

namespace hv::test {

// Frames arrive a second apart, as a clock sends them: every delivery over `link` is stamped
// one second after the one before. The PC's clock runs with that stamp and reads `pcAtFirst`
// (local time) at the first delivery, so a frame naming that instant plus a second per delivery
// measures an offset of zero. Frames count as plausible from the day after `builtOn` (by
// default from 2000, so the rows can use fixed dates of their own); an invalid date keeps the
// program's own. The recorder reports where each step puts the PC, and moves it there.
// Returns what moves both clocks on by a span without a delivery (time passing in quiet).
inline std::function<void(std::chrono::seconds)>
pinTime(panel::Hv7Panel &w, FakeSerialLink &link, RecordingPcClock *pc = nullptr,
        const QDateTime &pcAtFirst = QDateTime(QDate(2025, 3, 9), QTime(14, 7, 1)),
        const QDate &builtOn = QDate(2000, 1, 2))
{
    using namespace std::chrono;
    auto now = std::make_shared<steady_clock::time_point>();
    // At the first delivery the steady clock reads one second.
    const auto base =
        system_clock::time_point(milliseconds(pcAtFirst.toMSecsSinceEpoch())) - seconds(1);
    // The steps the recorder takes move this PC, as they would move a real one.
    auto stepped = std::make_shared<microseconds>(0);
    const auto pcNow = [now, base, stepped] {
        return base + duration_cast<system_clock::duration>(now->time_since_epoch() + *stepped);
    };
    // Each read stamped on both clocks, as the line's reader does.
    link.stamps = [now, pcNow] {
        *now += seconds(1);
        return link::ReadStamp{{*now, pcNow()}};
    };
    w.setClockReadings({pcNow, [now] { return *now; }});
    if (pc) {
        pc->pcNow = pcNow;
        pc->onStep = [stepped](microseconds delta) { *stepped += delta; };
    }
    if (builtOn.isValid())
        w.setBuildDay(builtOn);
    return [now](std::chrono::seconds span) { *now += span; };
}

// A panel over a fake serial line, a recording PC clock and preferences in a temporary folder.
struct PanelFixture
{
    QTemporaryDir dir;
    FakeSerialLink link;
    RecordingPcClock pcClock;
    RecordingWarnings warnings;
    std::unique_ptr<prefs::Preferences> prefs;
    std::unique_ptr<panel::Hv7Panel> window;
    // See pinTime().
    QDateTime pcAtFirst{QDate(2025, 3, 9), QTime(14, 7, 1)};
    QDate builtOn{2000, 1, 2};
    // Moves the panel's clocks on without a delivery; see pinTime().
    std::function<void(std::chrono::seconds)> pass;

    PanelFixture() { prefs = std::make_unique<prefs::Preferences>(prefsFile()); }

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
        pass = pinTime(*window, link, &pcClock, pcAtFirst, builtOn);
        // A desk's screen, whatever the test platform's: the whole window fits.
        window->setScreenRoom([] { return QSize(1920, 1040); });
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

// The clock answers a request for its settings, and the panel's request to confirm them, with
// the same report: it shows and is confirmed.
inline void confirmedReport(PanelFixture &f, const QByteArray &payload)
{
    for (int i = 0; i < 2; ++i) {
        f.link.inject(wire::dumpFrame(payload));
        f.window->tick();
    }
}

// The questions the panel asked, as its log has them ("Asked: ...").
inline QStringList askedInLog(panel::Hv7Panel &w)
{
    QStringList asked;
    for (const eventlog::Entry &e : w.eventLog().entries()) {
        if (e.text.startsWith(QStringLiteral("Asked: ")))
            asked << e.text.mid(7);
    }
    return asked;
}

// Answers the question in the panel's bar as a click would, once it has stood long enough to
// be answered. False when no question was open.
inline bool answerBar(panel::Hv7Panel &w, bool accept)
{
    panel::QuestionBar *bar = w.questionBar();
    if (!bar->asking())
        return false;
    bar->settle();
    (accept ? bar->acceptButton() : bar->declineButton())->click();
    return true;
}

// A time frame by its fields (positions 6 to 12 of the payload).
inline QByteArray timeFrame(int sec, int day, int month, int year, int hour, int minute, int sats)
{
    return wire::timeFrame(wire::timePayload(sec, day, month, year, hour, minute, sats));
}

} // namespace hv::test
