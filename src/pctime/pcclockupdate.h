// SPDX-License-Identifier: MIT
#pragma once

#include "link/receivewindow.h"
#include "pctime/clocktimeline.h"
#include "pctime/pcclock_time.h"
#include "reports/timereport.h"

#include <QDate>
#include <QString>

#include <chrono>
#include <optional>

namespace hv::pctime {

// A time frame carries no checksum, so one damaged byte could name any time. A frame is
// trusted only when the frame received about a second before it read exactly one second less.
class FrameConfirmation
{
public:
    // How far from one second apart two frames may arrive and still confirm each other.
    static constexpr std::chrono::milliseconds Tolerance{500};

    // Takes every time frame as it arrives; true when its predecessor confirms it.
    bool confirm(const link::TimePayload &payload, std::chrono::steady_clock::time_point arrived);

private:
    std::optional<qint64> m_previous; // seconds since an arbitrary day, when the frame had a value
    std::chrono::steady_clock::time_point m_previousArrived{};
};

// The frame's date and time as seconds counted from an arbitrary day; empty when its fields
// name no date or no time of day.
std::optional<qint64> frameSeconds(const link::TimePayload &payload);

// Like ntpd's panic threshold: a step this large is made only for a reason.
constexpr std::chrono::seconds LargeStep{1000};
// "Leave it" holds while the difference stays within this of the one left alone.
constexpr std::chrono::seconds LeftAloneSlack{60};

// One time frame as the keeper took it.
struct Measurement
{
    reports::ClockReport frame;
    bool confirmed = false;
    // How much later than usual within the second the frame arrived; empty while that is not
    // known yet.
    std::optional<std::chrono::microseconds> lateBy;
    // The clock minus the PC at the frame's last byte, line delay included; measured on
    // confirmed frames that came on time only.
    FrameOffset at;
    // The frame is off the clock's time the PC follows, and its new time has not held yet.
    std::optional<ClockJump> jump;
    // With this frame the clock's new time has held long enough: the PC follows it now.
    bool jumpHeld = false;

    bool late() const;
    bool measured() const { return confirmed && !late() && at.ok(); }
    // An offset past LargeStep, or within a minute of a whole number of quarter hours, is no
    // offset but a mismatch (a zone, a date): it is never fed or plotted as one.
    bool mismatch() const;
};

enum class UpdateAction {
    Step,   // step the PC by `step`
    Ask,    // ask the user first; "Leave it" goes to PcClockKeeper::leaveAlone()
    Wait,   // not on this frame: the update stays due for the next one
    Refuse, // not this period
};

// Why a due update was not simply made.
enum class Hold {
    None,
    Unconfirmed, // wait: its predecessor does not vouch for the frame
    Late,        // wait: the frame came later than usual within the second
    Midnight,    // wait: the 00:00:00 frame is skipped, the next second is taken instead
    Jumped,      // ask, or wait once asked: the clock's time jumped and has not held yet
    BeforeBuild, // refuse: a date before this program was built
    NoLocalTime, // refuse: the frame's time does not exist in the PC's zone
    TooLarge,    // ask
    LeftAlone,   // refuse, without a word: the user left this difference alone
};

struct UpdateDecision
{
    UpdateAction action = UpdateAction::Wait;
    Hold hold = Hold::None;
    std::chrono::microseconds step{};
    // Why, in words: a box's text for Ask and Refuse, the window's for Wait.
    QString text;
};

// Turns the clock's time frames into what becomes of the PC's clock: each frame measured
// against the PC, each due update made, asked about, held or refused. Widget-free: the window
// shows and drives it, and so can a program without one.
class PcClockKeeper
{
public:
    // `buildDay` is the day this program was built: frames dated before it (less a day, since
    // the clock keeps local time) are refused, and a PC dated before it is plainly unset.
    explicit PcClockKeeper(QDate buildDay, ClockReadings now = ClockReadings::real());

    void setBuildDay(QDate day) { m_buildDay = day; }
    QDate buildDay() const { return m_buildDay; }
    void setReadings(ClockReadings now) { m_now = std::move(now); }
    // The fixed delay of the line (clock and adapter), added to every offset.
    void setLineDelay(std::chrono::microseconds delay) { m_lineDelay = delay; }
    std::chrono::microseconds lineDelay() const { return m_lineDelay; }
    // The clock's time zone code from its last settings report, for naming a zone mismatch.
    void setClockZone(std::optional<int> zoneCode) { m_clockZone = zoneCode; }
    std::optional<int> clockZone() const { return m_clockZone; }

    // Every time frame the tick takes, confirmed or not, with its last byte's stamp and how
    // much later than usual it came.
    const Measurement &take(const reports::ClockReport &frame, bool confirmed,
                            const link::Instant &asOf,
                            std::optional<std::chrono::microseconds> lateBy = std::nullopt);
    const Measurement &last() const { return m_last; }
    // An update is due on the frame last taken: what to do with it.
    UpdateDecision decide() const;

    // A step was made: the PC has been set in this run, and follows the clock's time from the
    // frame last taken.
    void stepped();
    // The frame last taken was fed to chrony: the PC follows the clock's time from it.
    void fed() { m_timeline.hold(); }
    // While chrony keeps the PC's clock, the PC's own time is the one to keep to until the
    // clock's is fed: a clock that starts on a wrong time (a stuck bit) must hold it first.
    void setPcHeldAtStart(bool on);
    // The user answered "Leave it" to a step of `step`.
    void leaveAlone(std::chrono::microseconds step) { m_leftAlone = step; }
    // The user answered "Leave it" to a jump of the clock's time: jumps to the same step wait
    // without asking.
    void letJumpWait(std::chrono::microseconds step) { m_jumpWaits = step; }
    // The user asked for updates again: what they left alone is asked about again.
    void restart()
    {
        m_leftAlone.reset();
        m_jumpWaits.reset();
    }

    bool setThisRun() const { return m_setThisRun; }

private:
    // What the frame says of the PC, for a question: "The clock reports ...".
    QString stepWords(std::chrono::microseconds step) const;
    UpdateDecision large(std::chrono::microseconds step) const;
    UpdateDecision jumped(std::chrono::microseconds step) const;

    QDate m_buildDay;
    ClockReadings m_now;
    std::chrono::microseconds m_lineDelay{};
    std::optional<int> m_clockZone;
    Measurement m_last;
    ClockTimeline m_timeline;
    bool m_setThisRun = false;
    bool m_pcHeldAtStart = false;
    std::optional<std::chrono::microseconds> m_leftAlone;
    std::optional<std::chrono::microseconds> m_jumpWaits;
};

// One box per trouble: a trouble is shown when it begins and again only after things went
// right in between or it changed. A once-a-second event must not bring a box a second.
class TroubleLatch
{
public:
    // True when `trouble` should be shown now; it is then the trouble being held.
    bool begins(const QString &trouble);
    // Things went right: the next trouble is news again.
    void clear() { m_current.reset(); }

private:
    std::optional<QString> m_current;
};

// "5 h 00 min", "3.250 s", "about 54 years": how far apart, for people.
QString spanText(std::chrono::microseconds span);
// Where the PC stands against the clock: "the PC is 5 h 00 min behind the clock".
QString pcAgainstClock(std::chrono::microseconds offset);
// "the clock jumped +32.000 s at 14:07:08; waiting until it holds (12 of 2400 s)"; before
// the clock was followed, "the clock reads +32.000 s from the PC's clock since 14:07:08; ...".
QString jumpText(const ClockJump &jump);
// Said once the clock's new time has held and the PC follows it.
QString jumpHeldText();
// When `step` is within a minute of a whole number of quarter hours (and no wider than two zones
// can be apart): which zones the clock and the PC keep, "the clock is set to UTC-05:00, the PC
// keeps UTC" (the clock's part only when its zone is known). Empty otherwise.
QString zoneMismatch(std::chrono::microseconds step, std::optional<int> clockZone,
                     std::chrono::system_clock::time_point pcAt);
// The zone a code names, by its offset from UTC: 5 -> "UTC-05:00", 53 -> "UTC+05:30", 0 -> "UTC".
QString zoneCodeText(int zoneCode);

} // namespace hv::pctime
