// SPDX-License-Identifier: MIT
#pragma once

#include "common/status.h"
#include "eventlog/eventlog.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>

namespace hv::link {
class SerialLink;
} // namespace hv::link

namespace hv::intake {

// The port the clock hangs on, kept open: opened when it is picked, reopened by itself when the
// line fails under us and comes back (a USB adapter that drops out for a few seconds), closed
// only for another port or at the end. Both programs keep their line this way.
class PortSession : public QObject
{
    Q_OBJECT
public:
    enum class State {
        Closed, // none open: never opened, closed, or a pick that failed
        Open,
        Lost, // failed under us; tried again every ReopenEvery until it opens
    };
    static constexpr std::chrono::milliseconds ReopenEvery{2000};

    explicit PortSession(link::SerialLink &link, QObject *parent = nullptr);

    // Opens Com `port`, closing the one open before; the system's words when it does not open.
    // A port that does not open here is not tried again: the user or the caller decides.
    Status open(int port);
    // Closes the port and stops any reopening.
    void close();

    State state() const { return m_state; }
    int port() const { return m_port; }
    // One try at reopening a lost port, as the timer makes every ReopenEvery.
    void retry();
    QTimer *reopenTimer() { return &m_reopen; }

signals:
    void stateChanged(hv::intake::PortSession::State state);
    // The port opened again by itself, input before it discarded.
    void reopened();
    // What the session has to say: the loss (a warning), the entry it waits for and the return
    // (news). Said once each per loss.
    void said(hv::eventlog::Kind kind, const QString &text);

private:
    void lost(const QString &description);
    void setState(State state);

    link::SerialLink &m_link;
    QTimer m_reopen;
    State m_state = State::Closed;
    int m_port = 0;
    bool m_waitingSaid = false;
};

} // namespace hv::intake
