// SPDX-License-Identifier: MIT
#pragma once

#include <QDateTime>

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

namespace hv::pctime {

// The fields of a time frame, from the second up.
enum class TimeField { Seconds, Minutes, Hours, Day, Month, Year };

// "the seconds", "the minutes", ..., "the year".
const char *fieldName(TimeField field);

// A byte's fault moves the clock's time by whole units of its field: bits stuck at 1 add
// (value | mask) - value units, bits stuck at 0 take (value & mask) away.
struct FieldUnits
{
    TimeField field = TimeField::Seconds;
    int units = 0; // the clock's time minus the other, in the field's units
};

// Where the clock's time stands against another. `shown` is the clock's date and time as its
// frame reads (whole seconds), `reference` the other time as the same wall clock reads it (to
// the millisecond); both carried with Qt::UTC so that no zone moves them. The other time is
// rounded to the second first, so an offset within half a second of a whole number of a
// field's units has that field's shape.
struct OffsetShape
{
    bool agrees = false; // within half a second
    // Each field whose stuck bits could make the offset: k seconds or k minutes (|k| < 60),
    // k hours (|k| < 24), k days (|k| < 31), or the same time on another month or year.
    std::vector<FieldUnits> fields;
};
OffsetShape shapeOf(const QDateTime &shown, const QDateTime &reference);
// The wall time an instant reads in the PC's zone, carried with Qt::UTC as shapeOf() wants it.
QDateTime wallTime(std::chrono::system_clock::time_point t);

// A fact a line's frames must show before its time is taken: one of `bits` of `field` read as
// 0, which bits stuck at 1 never do (`asZero`), or as 1, which bits stuck at 0 never do.
struct ProofNeed
{
    TimeField field = TimeField::Seconds;
    std::uint8_t bits = 0;
    bool asZero = true;

    bool operator==(const ProofNeed &o) const
    {
        return field == o.field && bits == o.bits && asZero == o.asZero;
    }
};
// What rules out the faults that could make an offset of `shape`, beyond the minute's carries
// every line must show (which rule out the seconds' own bits).
std::vector<ProofNeed> needsFor(const OffsetShape &shape);

// A line of the clock's time that is not proven yet.
struct PendingLine
{
    // Its time minus the reference's: the line held, or the PC's own time when none is held.
    std::chrono::microseconds size{};
    bool fromPc = false;
    // Nothing was held and the PC proves nothing (its date is before this program's): the
    // frames alone prove the line, and no shape is known.
    bool unreferenced = false;
    // The PC's clock when the line's first frame came, and how long the line has held since.
    std::chrono::system_clock::time_point pcAt{};
    std::chrono::steady_clock::duration heldFor{};
    // How long the proof takes from the line's first frame if the line is the clock's right
    // time: until a minute's carries and every need have come round.
    std::chrono::seconds provenWithin{};
    // What is still to be shown.
    bool minuteShown = false;
    std::vector<ProofNeed> needs;
};

// The clock's time proven by its own frames. A time frame carries no checksum, and a stuck bit
// or a byte damaged the same way in every frame moves the clock's time while each frame still
// confirms the one before. Such a fault shows in the frames themselves: a wrong time from a
// seconds bit cannot last a whole minute (the seconds running 59 to 00 with every one of their
// bits read both ways), and one from a bit of a larger field moves the time by whole units of
// that field until that bit's own carry. So a line (the clock's time against the PC's
// monotonic clock, kept frame by frame) is taken once its frames have run a minute without a
// break and, where its offset from the line held is shaped like some field's fault, have shown
// the carry that rules that fault out. Before any line is held, the PC's own time proves a line
// it agrees with at once and is the reference for a line's shape; a PC dated before this program
// proves nothing.
class TimeProof
{
public:
    // A frame within this of a line keeps to it; a line within this of the PC's time agrees.
    static constexpr std::chrono::milliseconds Tolerance{500};
    // The monotonic clock of a PC nobody disciplines may run this far off the clock's rate:
    // after a silence a line is that much wider, but never so wide as to take in a line a
    // second away.
    static constexpr double DriftPerSecond = 500e-6;
    static constexpr std::chrono::milliseconds MostDrift{400};

    // One confirmed frame whose arrival is known within the second.
    struct Frame
    {
        QDateTime shown;                               // as the frame reads, Qt::UTC carrier
        std::chrono::system_clock::time_point clockAt; // the same instant, in the PC's zone
        // When its last byte arrived, on the monotonic clock, and what the PC's own clock read
        // then.
        std::chrono::steady_clock::time_point arrived;
        std::chrono::system_clock::time_point pcAt;
        bool pcProves = true; // false: the PC's date is before this program's
        // false: it came behind the earliest arrivals, so its stamp is off by its delay; it
        // moves no line, but what it reads counts for the line it keeps to.
        bool onTime = true;
    };

    enum class Verdict {
        Held,     // the frame keeps to the line held
        Agreed,   // the PC's own time proved this frame's line: it is the line held now
        Taken,    // the frames proved their line with this one: it is the line held now
        Unproven, // off the line held, or none is held, and not proven yet
    };

    Verdict take(const Frame &frame);
    bool holding() const { return m_held.has_value(); }
    // The line the frame last taken is on while it is not proven; empty on the line held.
    std::optional<PendingLine> pending() const;

    // How long a right time starting at `firstShown` takes to show a minute's carries and
    // `needs` (each need at its first chance).
    static std::chrono::seconds provenWithin(const QDateTime &firstShown,
                                             const std::vector<ProofNeed> &needs);

private:
    struct Line
    {
        std::chrono::microseconds value{}; // the clock's time minus the monotonic clock
        std::chrono::steady_clock::time_point seen{};
    };
    // What one unbroken run of a line's frames has shown: a frame of another line between
    // them ends the run, since a fault that began after it would not be ruled out by it.
    struct Run
    {
        Line line;
        std::chrono::steady_clock::time_point since{};
        std::chrono::system_clock::time_point pcAt{};
        std::chrono::microseconds size{};
        bool fromPc = false;
        bool unreferenced = false;
        std::chrono::seconds provenWithin{};
        std::vector<ProofNeed> needs;
        std::uint8_t seenZero[6] = {};
        std::uint8_t seenOne[6] = {};
        bool carried = false; // a frame read :00, its predecessor :59 of the minute before
        bool minuteShown() const;
        bool met(const ProofNeed &need) const;
    };

    static bool keepsTo(const Line &line, std::chrono::microseconds value,
                        std::chrono::steady_clock::time_point arrived);
    Run startRun(const Frame &frame, std::chrono::microseconds value) const;

    std::optional<Line> m_held;
    std::optional<Run> m_run; // the line last seen, while it is not the one held
};

} // namespace hv::pctime
