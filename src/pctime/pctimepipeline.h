// SPDX-License-Identifier: MIT
#pragma once

#include "link/receivewindow.h"
#include "pctime/chronyfeed.h"
#include "pctime/earliestarrival.h"
#include "pctime/offsethistory.h"
#include "pctime/pcclockupdate.h"

#include <QString>

#include <chrono>
#include <optional>

namespace hv::pctime {

// A confirmed time that is kept from the PC because it is not proven yet: why, in words, how
// long it has been held back, and how long it must hold in all where that is known.
struct HeldBack
{
    QString why;
    std::chrono::seconds heldFor{};
    std::optional<std::chrono::seconds> mustHold;
};

// How the PC's time is kept from the clock: the panel steps the PC's clock itself, or it feeds
// chrony, which disciplines the clock (and the panel never steps it).
enum class PcTimeMode { Step, FeedChrony };

// The clock's time frames on their way to the PC's time: each frame confirmed by the one
// before it, judged by when it came within the second, its time proven by the frames or the
// PC's agreement, measured against the PC, kept for the last hour and, while chrony keeps the
// PC's clock, sent to it as one sample. The same rules hold whether the PC is stepped or chrony
// is fed. One object, widget-free: the window drives it from its tick, the headless feed from
// each frame as it comes.
class PcTimePipeline
{
public:
    PcTimePipeline(QDate buildDay, ChronySender &sender, ClockReadings now = ClockReadings::real());

    // Every time frame as it arrives, at its last byte: true when its predecessor vouches
    // for it. A frame that came late is counted in the history.
    bool arrived(const link::TimePayload &payload, std::chrono::steady_clock::time_point at);
    // The frame last arrived came behind the earliest arrivals within the second.
    bool lastArrivedLate() const { return EarliestArrival::late(m_lastLateBy); }
    // A frame as it is handled (the newest that arrived): measured when confirmed and on time,
    // kept in the history, and fed to chrony in that mode once its time is proven, whatever
    // the PC's own time, unless it is dated before this program or far after it, or two time
    // zones apart from a PC that keeps a time of its own.
    const Measurement &take(const reports::ClockReport &frame, bool confirmed,
                            const link::Instant &asOf);
    // The PC was stepped on the frame last taken.
    void stepped();

    void setMode(PcTimeMode mode) { m_mode = mode; }
    PcTimeMode mode() const { return m_mode; }
    void setReadings(ClockReadings now);
    void setSender(ChronySender &sender);

    PcClockKeeper &keeper() { return m_keeper; }
    const PcClockKeeper &keeper() const { return m_keeper; }
    const OffsetHistory &history() const { return m_history; }
    ChronyFeed &chrony() { return m_chrony; }
    const ChronyFeed &chrony() const { return m_chrony; }

    // What the last take did: a sample reached (or was sent towards) chrony, and chrony's state
    // changed with it (for one message per change, never one per sample).
    bool fedLast() const { return m_fedLast; }
    bool chronyChanged() const { return m_chronyChanged; }
    // Why the last measured frame was not fed (chrony mode): a time not proven yet, a date
    // before this program or far after it, or a mismatch of zones; empty otherwise.
    QString notFedBecause() const { return m_notFed; }
    // The frame last taken was confirmed but its time is held back until it is proven; empty
    // otherwise. The same in both modes: nothing is stepped or fed on such a time.
    std::optional<HeldBack> heldBack() const;

private:
    // Lets the sender be swapped (tests give a recording one) under a feed that keeps it.
    struct SwappableSender : ChronySender
    {
        ChronySender *to = nullptr;
        SendOutcome send(const QString &path, std::chrono::system_clock::time_point tv,
                         double offsetSeconds) override
        {
            return to->send(path, tv, offsetSeconds);
        }
    };

    SwappableSender m_sender;
    FrameConfirmation m_confirmation;
    EarliestArrival m_arrivals;
    std::chrono::steady_clock::time_point m_lastArrival{};
    std::optional<std::chrono::microseconds> m_lastLateBy;
    PcClockKeeper m_keeper;
    OffsetHistory m_history;
    ChronyFeed m_chrony;
    PcTimeMode m_mode = PcTimeMode::Step;
    bool m_fedLast = false;
    bool m_chronyChanged = false;
    QString m_notFed;
};

// How far the PC's clock is from the clock, as the readout shows it: the PC minus the clock,
// "+0.4 ms" (the PC ahead), "-2.350 s"; a mismatch as its span.
QString pcMinusClockText(const Measurement &m);
// The same in words, for a tool tip or a log line: "the PC's clock is 0.4 ms ahead of the
// master clock", or for a mismatch "the PC is 5 h 00 min behind the clock: their time zones
// differ (...)".
QString pcMinusClockWords(const Measurement &m, std::optional<int> clockZone);

} // namespace hv::pctime
