// SPDX-License-Identifier: MIT
#include "lineintake.h"

#include "eventlog/wiretext.h"
#include "link/seriallink.h"

namespace hv::intake {

namespace {

QString secondsText(double s)
{
    return (s >= 0 ? QStringLiteral("+") : QString()) + QString::number(s, 'f', 6) +
           QStringLiteral(" s");
}

} // namespace

LineIntake::LineIntake(link::SerialLink &link, pctime::PcTimePipeline &pipeline,
                       eventlog::EventLog &log, pctime::ClockReadings now, QObject *parent)
    : QObject(parent)
    , m_link(link)
    , m_pipeline(pipeline)
    , m_log(log)
    , m_now(std::move(now))
    , m_session(link)
    , m_tally(log)
{
    connect(&m_link, &link::SerialLink::received, this, &LineIntake::received);
    connect(&m_session, &PortSession::stateChanged, this, &LineIntake::sessionChanged);
    connect(&m_session, &PortSession::said, this, [this](eventlog::Kind kind, const QString &text) {
        // The port back answers its loss.
        say(kind, text,
            kind == eventlog::Kind::Info ? eventlog::Subjects(eventlog::Subject::Port)
                                         : eventlog::Subjects());
    });
    m_staleTimer.setSingleShot(true);
    m_staleTimer.setInterval(int(StaleAfter.count()));
    connect(&m_staleTimer, &QTimer::timeout, this, &LineIntake::stale);
    m_quietTimer.setSingleShot(true);
    connect(&m_quietTimer, &QTimer::timeout, this, &LineIntake::quiet);
}

Status LineIntake::open(int port)
{
    if (m_link.isOpen())
        m_tally.flush();
    return m_session.open(port);
}

void LineIntake::close()
{
    m_session.close();
}

void LineIntake::received(const QByteArray &bytes, const link::ReadStamp &stamp)
{
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        // A port closed meanwhile (a pick, the end) takes nothing more of what was read.
        if (!m_link.isOpen())
            return;
        const int later = static_cast<int>(bytes.size() - 1 - i);
        const auto frame = m_rx.push(static_cast<std::uint8_t>(bytes[i]), stamp, later);
        if (frame == link::ReceiveWindow::Frame::Time)
            timeFrameIn();
        else if (frame == link::ReceiveWindow::Frame::Dump) {
            m_log.wire(eventlog::dumpFrameText(m_rx.DumpData));
            emit dumpFrame();
        }
    }
}

void LineIntake::timeFrameIn()
{
    TimeVerdict v;
    v.payload = m_rx.TimeData;
    v.arrived = m_rx.timeArrived;
    v.report = reports::clockReport(v.payload);
    v.sound = reports::soundFrame(v.payload, m_judgeSatellites);
    // Every frame is judged as it comes: a damaged one still breaks the run of frames that
    // vouch for each other, and its arrival still says where in the second frames come.
    const bool vouched = m_pipeline.arrived(v.payload, v.arrived.monotonic);
    v.late = m_pipeline.lastArrivedLate();
    if (v.sound) {
        v.confirmed = vouched;
        v.measurement = m_pipeline.take(v.report, vouched, v.arrived);
        v.fed = m_pipeline.fedLast();
        v.notFed = m_pipeline.notFedBecause();
        // A late or unvouched frame says nothing of the proof: the last measured one stands.
        if (v.measurement.measured())
            m_heldBack = m_pipeline.heldBack();
    } else {
        // Otherwise it is as if it never came: nothing shows it or takes it for a signal.
        m_rx.TimeFlag = 0;
    }
    m_tally.frame(v.payload, !v.sound, v.late);
    if (v.sound) {
        m_live = true;
        m_staleTimer.start();
        const QString again = m_silence.frame(v.arrived.monotonic, m_now.system());
        if (!again.isEmpty())
            say(eventlog::Kind::Info, again, eventlog::Subject::Port);
        armQuiet();
    }
    m_last = v;
    if (v.sound) {
        m_lastConfirmed = v.confirmed;
        if (m_pipeline.mode() == pctime::PcTimeMode::FeedChrony)
            chronyNews(v);
    }
    updateStatus();
    emit timeFrame(v);
}

void LineIntake::chronyNews(const TimeVerdict &v)
{
    if (m_pipeline.chronyChanged())
        say(eventlog::Kind::Info, tr("chrony: %1").arg(m_pipeline.chrony().stateText()));
    const auto now = m_now.steady();
    if (!v.notFed.isEmpty()) {
        // Said when it begins; a time held back is told again once a minute while it waits,
        // so a journal shows it is still waiting, and for how long.
        const bool begins = m_notFedLatch.begins(v.notFed.section(QLatin1Char(':'), 0, 0));
        const bool progress =
            m_heldBack && m_progressSaid && now - *m_progressSaid >= ProgressEvery;
        if (begins || progress) {
            m_progressSaid = now;
            say(eventlog::Kind::Info, tr("not fed to chrony: %1").arg(v.notFed));
        }
        return;
    }
    if (!v.fed)
        return;
    m_notFedLatch.clear();
    m_progressSaid.reset();
    if (v.measurement.jumpHeld)
        say(eventlog::Kind::Info, pctime::jumpHeldText());
    if (!m_firstSampleSaid && m_pipeline.chrony().state() == pctime::ChronyFeed::State::Feeding) {
        m_firstSampleSaid = true;
        const auto &last = m_pipeline.history().points().back();
        say(eventlog::Kind::Info,
            tr("first sample: the PC minus the clock is %1")
                .arg(secondsText(last.pcMinusClockMs / 1000.0)),
            eventlog::Subject::PcClock);
    }
}

void LineIntake::sessionChanged(PortSession::State state)
{
    m_live = false;
    if (state == PortSession::State::Open) {
        m_silence.opened(m_session.port(), m_now.steady(), m_now.system());
        m_staleTimer.start();
    } else {
        // The frames before the loss, then the loss.
        m_tally.flush();
        m_silence.closed();
        m_staleTimer.stop();
    }
    armQuiet();
    updateStatus();
}

void LineIntake::stale()
{
    m_staleTimer.stop();
    m_live = false;
    updateStatus();
}

void LineIntake::quiet()
{
    const QString words = m_silence.check(m_now.steady());
    if (!words.isEmpty()) {
        m_tally.flush(); // the frames before the silence, then the silence
        say(eventlog::Kind::Info, words);
    }
    // A timer that fired a little early tries again for the rest.
    armQuiet();
}

void LineIntake::armQuiet()
{
    // One wake-up when the silence would be due, not a timer running every second.
    const auto due = m_silence.dueIn(m_now.steady());
    if (due)
        m_quietTimer.start(static_cast<int>(due->count()));
    else
        m_quietTimer.stop();
}

void LineIntake::updateStatus()
{
    ClockStatus s;
    switch (m_session.state()) {
    case PortSession::State::Closed:
        s.state = ClockState::NoPort;
        break;
    case PortSession::State::Lost:
        s.state = ClockState::PortLost;
        break;
    case PortSession::State::Open:
        if (!m_live) {
            // Since the port opened no frame has come, or none for StaleAfter.
            s.state = m_staleTimer.isActive() ? ClockState::Waiting : ClockState::NoSignal;
        } else if (!m_lastConfirmed) {
            s.state = ClockState::Unconfirmed;
        } else if (m_heldBack) {
            s.state = ClockState::HeldBack;
            s.why = m_heldBack->why;
            s.heldFor = m_heldBack->heldFor;
            s.mustHold = m_heldBack->mustHold;
        } else {
            s.state = ClockState::Confirmed;
        }
        break;
    }
    if (s == m_status)
        return;
    m_status = s;
    emit statusChanged(m_status);
}

void LineIntake::say(eventlog::Kind kind, const QString &text, eventlog::Subjects answers)
{
    emit said(kind, text, answers);
}

} // namespace hv::intake
