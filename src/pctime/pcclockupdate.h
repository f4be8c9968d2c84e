// SPDX-License-Identifier: MIT
#pragma once

#include "link/receivewindow.h"
#include "pctime/pcclock_time.h"
#include "pctime/timeproof.h"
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
// A clock that reads further ahead of this program's build than this has no fix (a receiver
// counting from its epoch reads 2080, the frame carrying two digits of the year).
constexpr int LatestYearsAfterBuild = 30;

// One time frame as the keeper took it.
struct Measurement
{
    reports::ClockReport frame;
    bool confirmed = false;
    // How far behind the earliest arrivals of the last minute the frame came; empty while those
    // are not known yet.
    std::optional<std::chrono::microseconds> lateBy;
    // The clock minus the PC at the frame's last byte, line delay included; worked out on
    // confirmed frames (a late one's is off by its delay).
    FrameOffset at;
    // The frame's time is not proven yet: its line and what its frames must still show.
    std::optional<PendingLine> jump;
    // With this frame its own frames proved the clock's time: the PC follows it from now on.
    bool jumpHeld = false;
    // The frame keeps to the proven time (or proved it).
    bool proven = false;
    // The PC's clock is dated before this program: it proves nothing, and is plainly unset.
    bool pcUnset = false;
    // How far apart the clock and the PC are, for people: "5 h 00 min", "1 day", "2 months".
    QString apart;

    bool late() const;
    bool onTime() const;
    bool measured() const { return confirmed && onTime() && at.ok(); }
    // An offset past LargeStep, or within a minute of a whole number of quarter hours, is no
    // offset but a mismatch (a zone, a date): it is never plotted as one.
    bool mismatch() const;
    // The offset is what two time zones make (a whole number of quarter hours, within a
    // minute, at most 26 h, and not a whole day).
    bool zones() const;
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
    Late,        // wait: the frame came behind the earliest arrivals within the second
    Arriving,    // wait: too few frames yet to know when within the second they come
    Midnight,    // wait: the 00:00:00 frame is skipped, the next second is taken instead
    Jumped,      // wait: the clock's time is not proven yet (off the time held, or the PC's)
    BeforeBuild, // refuse: a date before this program was built
    FarAhead,    // refuse: a date further after this program's than any clock with a fix
    NoLocalTime, // refuse: the frame's time does not exist in the PC's zone
    TooLarge,    // ask: a proven time more than LargeStep or a zone away from the PC's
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
// against the PC and its time proven (TimeProof), each due update made, asked about, held or
// refused. Widget-free: the window shows and drives it, and so can a program without one.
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
    // far behind the earliest arrivals it came (empty: not known yet).
    const Measurement &take(const reports::ClockReport &frame, bool confirmed,
                            const link::Instant &asOf,
                            std::optional<std::chrono::microseconds> lateBy = std::nullopt);
    const Measurement &last() const { return m_last; }
    // An update is due on the frame last taken: what to do with it.
    UpdateDecision decide() const;
    // Why the frame last taken's date is refused ("the clock reports 10-30-2005, earlier
    // than this program"); empty when it is not.
    QString dateRefusal() const;

    // A step was made: a difference left alone before it is asked about again.
    void stepped() { m_leftAlone.reset(); }
    // The user answered "Leave it" to a step of `step`.
    void leaveAlone(std::chrono::microseconds step) { m_leftAlone = step; }
    // The user asked for updates again: what they left alone is asked about again.
    void restart() { m_leftAlone.reset(); }

private:
    // What the frame says of the PC, for a question: "The clock reports ...".
    QString stepWords(std::chrono::microseconds step) const;
    UpdateDecision large(std::chrono::microseconds step) const;

    QDate m_buildDay;
    ClockReadings m_now;
    std::chrono::microseconds m_lineDelay{};
    std::optional<int> m_clockZone;
    Measurement m_last;
    TimeProof m_proof;
    bool m_provenUnsaid = false; // proven by the frames, and no frame used since
    std::optional<std::chrono::microseconds> m_leftAlone;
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

// "5 h 00 min", "3.250 s", "1 day", "about 54 years": how far apart, for people, rounded to
// the last unit said.
QString spanText(std::chrono::microseconds span);
// "12 s", "8 min 00 s": a whole number of seconds, for how long something held.
QString durationText(std::chrono::seconds span);
// Where the PC stands against the clock, `offset` being the clock minus the PC: "the PC is
// 5 h 00 min behind the clock" (`apart` says how far, when the calendar says it better).
QString pcAgainstClock(std::chrono::microseconds offset, const QString &apart = QString());
// How far apart two wall times are in words: whole days, months or years as such ("1 day",
// "2 months"), anything else as spanText(offset).
QString apartText(std::chrono::microseconds offset, const OffsetShape &shape);
// A time held back until it is proven: "the clock jumped +32.000 s at 14:07:08; held until its
// own frames prove it: a minute of them; 12 s of at most 60 s"; before anything was
// held, "the clock reads 32.000 s ahead of the PC's clock since 14:07:08; ...". The part
// before the first ';' stays the same while the time is held back.
QString jumpText(const PendingLine &jump);
// Said once the clock's frames have proven a time that was held back.
QString jumpHeldText();
// When `step` is the difference of two time zones (Measurement::zones()): which zones the
// clock and the PC keep, "the clock is set to UTC-05:00, the PC keeps UTC" (the clock's part
// only when its zone is known). Empty otherwise.
QString zoneMismatch(std::chrono::microseconds step, std::optional<int> clockZone,
                     std::chrono::system_clock::time_point pcAt);
// The zone a code names, by its offset from UTC: 5 -> "UTC-05:00", 53 -> "UTC+05:30", 0 -> "UTC".
QString zoneCodeText(int zoneCode);

} // namespace hv::pctime
