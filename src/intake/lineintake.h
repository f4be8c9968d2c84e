// SPDX-License-Identifier: MIT
#pragma once

#include "eventlog/eventlog.h"
#include "eventlog/frametally.h"
#include "eventlog/warningsstay.h"
#include "intake/clockstate.h"
#include "intake/portsession.h"
#include "link/receivewindow.h"
#include "pctime/pctimepipeline.h"
#include "reports/framesilence.h"
#include "reports/timereport.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <optional>

namespace hv::link {
class SerialLink;
} // namespace hv::link

namespace hv::intake {

// What one time frame came to. The window and the headless feed both get it from the intake,
// so the same frame has the same verdict (and the same words) in both.
struct TimeVerdict
{
    link::TimePayload payload{};
    link::Instant arrived{}; // its last byte, on both of the PC's clocks
    reports::ClockReport report;
    // Its fields name a date and time a clock can send; a damaged frame is counted, never
    // shown, measured or fed.
    bool sound = false;
    // The frame a second before read one second less: the frame's time is vouched for.
    bool confirmed = false;
    // It came later within the second than the clock's frames do: its stamp is no measure.
    bool late = false;
    // A sound frame as the PC-time pipeline took it.
    pctime::Measurement measurement;
    // Chrony mode: the frame reached (or was sent towards) chrony; why not, where not.
    bool fed = false;
    QString notFed;
};

// The one intake of the clock's line, widget-free: the port session (open, lost, reopened),
// the receive window, each time frame's soundness, arrival and confirmation, the PC-time
// pipeline (measured, held back, fed), the clock's silence and its return, the minute's frame
// counts, and what is said of all that, once each. The window shows and asks; the feed only
// says and feeds.
class LineIntake : public QObject
{
    Q_OBJECT
public:
    // Without a sound time frame this long, the clock counts as silent: the displays say NO
    // SIGNAL, the feed's state "silent".
    static constexpr std::chrono::milliseconds StaleAfter{3000};
    // chrony mode: a held-back time is told again at most this often while it stays held.
    static constexpr std::chrono::seconds ProgressEvery{60};

    LineIntake(link::SerialLink &link, pctime::PcTimePipeline &pipeline, eventlog::EventLog &log,
               pctime::ClockReadings now = pctime::ClockReadings::real(),
               QObject *parent = nullptr);

    PortSession &session() { return m_session; }
    link::SerialLink &link() { return m_link; }
    link::ReceiveWindow &receiveWindow() { return m_rx; }
    eventlog::FrameTally &tally() { return m_tally; }
    pctime::PcTimePipeline &pcTime() { return m_pipeline; }
    void setReadings(pctime::ClockReadings now) { m_now = std::move(now); }

    // The satellite byte is judged only once a settings report named a model that shows
    // satellites; before that, and for the others, it cannot make a frame damaged.
    void setSatellitesJudged(bool on)
    {
        m_judgeSatellites = on;
        m_tally.setSatellitesJudged(on);
    }

    // Opens Com `port` (a pick, or the start); silence is counted from here.
    Status open(int port);
    void close();

    const ClockStatus &status() const { return m_status; }
    // The last time frame, sound or not; empty before the first.
    const std::optional<TimeVerdict> &lastTime() const { return m_last; }
    // The clock's time is held back from the PC, as of the last measured frame.
    const std::optional<pctime::HeldBack> &heldBack() const { return m_heldBack; }
    // The last sound time frame came within StaleAfter.
    bool live() const { return m_live; }

    // What the timers run: the clock silent for StaleAfter, and for FrameSilence::SayAfter.
    // Tests call them instead of waiting.
    void stale();
    void quiet();
    QTimer *staleTimer() { return &m_staleTimer; }
    QTimer *quietTimer() { return &m_quietTimer; }

signals:
    // Every time frame, after the pipeline took it.
    void timeFrame(const hv::intake::TimeVerdict &verdict);
    // A settings dump frame is in the receive window's DumpData (DumpFlag set).
    void dumpFrame();
    void statusChanged(const hv::intake::ClockStatus &status);
    // What the intake has to say, once per change: the port's loss and return, silence and
    // frames again, and in chrony mode chrony's state, what is not fed and why, the first
    // sample. `answers`: the subject a line of news ends a warning about (the port back,
    // frames again; a sample fed).
    void said(hv::eventlog::Kind kind, const QString &text, hv::eventlog::Subjects answers);

private:
    void received(const QByteArray &bytes, const link::ReadStamp &stamp);
    void timeFrameIn();
    void chronyNews(const TimeVerdict &v);
    void sessionChanged(PortSession::State state);
    void armQuiet();
    void updateStatus();
    void say(eventlog::Kind kind, const QString &text, eventlog::Subjects answers = {});

    link::SerialLink &m_link;
    pctime::PcTimePipeline &m_pipeline;
    eventlog::EventLog &m_log;
    pctime::ClockReadings m_now;
    PortSession m_session;
    link::ReceiveWindow m_rx;
    eventlog::FrameTally m_tally;
    reports::FrameSilence m_silence;
    QTimer m_staleTimer;
    QTimer m_quietTimer;
    bool m_judgeSatellites = false;
    bool m_live = false;
    bool m_lastConfirmed = false; // the last sound frame was vouched for
    std::optional<TimeVerdict> m_last;
    std::optional<pctime::HeldBack> m_heldBack; // as of the last measured frame
    ClockStatus m_status;
    pctime::TroubleLatch m_notFedLatch;
    std::optional<std::chrono::steady_clock::time_point> m_progressSaid;
    bool m_firstSampleSaid = false;
};

} // namespace hv::intake
