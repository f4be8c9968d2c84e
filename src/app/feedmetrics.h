// SPDX-License-Identifier: MIT
#pragma once

#include "common/status.h"
#include "pctime/chronyfeed.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <cstdint>
#include <optional>

namespace hv::app {

// What the headless feed has seen and done, for a monitoring system: the Prometheus text
// format, as node_exporter's textfile collector reads it. Every series carries the port, so
// that the files of several feeds (one per clock) can sit in one folder.
struct FeedMetrics
{
    enum class PortState { Open, Silent, Lost, Stopped };
    // What becomes of the clock's time: fed to chrony, or why not.
    enum class FeedState {
        Waiting,  // no confirmed frame to feed yet
        Feeding,  // the last frame's sample reached chrony
        HeldBack, // confirmed frames whose time is not proven yet
        NotFed,   // confirmed frames refused (a zone, a date) or chrony not reachable
        Silent,   // no time frame for a while
        Lost,     // the port is gone, waiting for it to return
        Stopped,  // the feed has ended
    };

    int port = 0;
    std::uint64_t frames = 0;    // time frames received
    std::uint64_t damaged = 0;   // of them, frames whose fields name no date or time of day
    std::uint64_t confirmed = 0; // of them, frames their predecessor vouched for
    std::uint64_t late = 0;      // of them, frames that came later than the clock's second allows
    std::uint64_t samples = 0;   // samples that reached chrony's socket
    // When the last time frame arrived, by the PC's clock.
    std::optional<std::chrono::system_clock::time_point> lastFrameAt;
    // The PC's clock minus the master clock at the last measured frame.
    std::optional<double> pcMinusClockSeconds;
    std::optional<int> satellites; // as the last time frame reports them
    PortState portState = PortState::Lost;
    FeedState feedState = FeedState::Waiting;
    pctime::ChronyFeed::State chrony = pctime::ChronyFeed::State::Waiting;
    // While held back: for how long so far, and how long it must hold at most (when known).
    std::optional<double> heldBackSeconds;
    std::optional<double> heldBackMustSeconds;

    QByteArray text() const;
};

// Replaces `path` with `text` whole: written to a temporary file in the same folder, checked,
// then renamed over it, so that a reader never sees half a file. A write that fails part-way (a
// full disk, a file-size limit) leaves the last whole file where it was. The system's words on
// failure.
Status writeMetricsFile(const QString &path, const QByteArray &text);

} // namespace hv::app
