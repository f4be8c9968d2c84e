// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <chrono>

namespace hv::pctime {

// Where chrony's SOCK reference clock listens unless the user says otherwise. Debian's AppArmor
// profile for chronyd allows /run/chrony.*.sock; chrony's unit has a private /tmp.
constexpr char DefaultChronySocket[] = "/run/chrony.horavane3.sock";
// The group that may write to chrony's socket: the package makes it, and chrony's service (with
// the drop-in among the examples) hands the socket to it.
constexpr char ChronyFeedGroup[] = "_horavane3";

// The longest path a Unix socket address holds (sun_path's 108 bytes, the last one a NUL).
constexpr int LongestSocketPath = 107;
// Why `path` cannot name chrony's socket, in words; empty when it can.
QString socketPathProblem(const QString &path);

// What became of one sample sent to chrony.
struct SendOutcome
{
    int error = 0;         // an errno value; 0 when the sample was sent
    QString systemMessage; // the system's words for `error`, or why sending is impossible here

    bool ok() const { return error == 0; }
};

// The seam to chrony's SOCK reference clock: one sample per call, to the socket at `path`.
// `tv` is the PC's real-time clock when the frame's last byte arrived (never later: chrony
// drops a sample stamped in its future); `offsetSeconds` is the clock's time minus `tv`.
class ChronySender
{
public:
    virtual ~ChronySender() = default;
    virtual SendOutcome send(const QString &path, std::chrono::system_clock::time_point tv,
                             double offsetSeconds) = 0;
};

// Turns each send's outcome into a state the user can act on, and tells when the state
// changes, so the window shows one message and the headless feed writes one line per change,
// never one per sample.
class ChronyFeed
{
public:
    enum class State {
        Waiting,      // nothing sent yet
        Feeding,      // the last sample reached chrony
        NotRunning,   // ENOENT: no socket at the path
        Stale,        // ECONNREFUSED: a socket file nobody reads
        NotPermitted, // EACCES
        Failed,       // any other error: the system's message
    };

    ChronyFeed(ChronySender &sender, QString path);

    // Sends one sample to the socket path. True when the state (or its text) changed with it.
    bool send(std::chrono::system_clock::time_point tv, double offsetSeconds);
    // Takes an outcome obtained elsewhere; true when the state (or its text) changed.
    bool take(const SendOutcome &outcome);

    // A new path starts over: the next outcome is news whatever it is.
    void setPath(const QString &path);
    QString path() const { return m_path; }

    State state() const { return m_state; }
    QString stateText() const { return m_text; }

    // The state and text an outcome stands for, sending to `path`.
    static State stateFor(const SendOutcome &outcome);
    static QString textFor(const SendOutcome &outcome, const QString &path);

private:
    ChronySender &m_sender;
    QString m_path;
    State m_state = State::Waiting;
    QString m_text;
};

// The text of the state before anything was sent.
QString chronyWaitingText();
// Who may feed chrony, why, and how a user comes to: part of the refusal's text and of the
// panel's own words on chrony mode.
QString chronyGroupText();

} // namespace hv::pctime
