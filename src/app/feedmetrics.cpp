// SPDX-License-Identifier: MIT
#include "feedmetrics.h"

#include <QSaveFile>

#include <cstddef>
#include <utility>

namespace hv::app {

namespace {

using State = pctime::ChronyFeed::State;

// The state label values, as a query names them.
const std::pair<FeedMetrics::PortState, const char *> PortStates[] = {
    {FeedMetrics::PortState::Open, "open"},
    {FeedMetrics::PortState::Silent, "silent"},
    {FeedMetrics::PortState::Lost, "lost"},
    {FeedMetrics::PortState::Stopped, "stopped"},
};
const std::pair<FeedMetrics::FeedState, const char *> FeedStates[] = {
    {FeedMetrics::FeedState::Waiting, "waiting"},    {FeedMetrics::FeedState::Feeding, "feeding"},
    {FeedMetrics::FeedState::HeldBack, "held_back"}, {FeedMetrics::FeedState::NotFed, "not_fed"},
    {FeedMetrics::FeedState::Silent, "silent"},      {FeedMetrics::FeedState::Lost, "lost"},
    {FeedMetrics::FeedState::Stopped, "stopped"},
};
const std::pair<State, const char *> ChronyStates[] = {
    {State::Waiting, "waiting"},
    {State::Feeding, "feeding"},
    {State::NotRunning, "not_running"},
    {State::Stale, "stale"},
    {State::NotPermitted, "not_permitted"},
    {State::Failed, "failed"},
};

class Writer
{
public:
    explicit Writer(int port)
        : m_port(QByteArray("port=\"Com") + QByteArray::number(port) + '"')
    {}

    void family(const char *name, const char *type, const char *help)
    {
        m_text += QByteArray("# HELP horavane3_") + name + ' ' + help + '\n';
        m_text += QByteArray("# TYPE horavane3_") + name + ' ' + type + '\n';
        m_name = name;
    }
    void sample(const QByteArray &value, const QByteArray &moreLabels = QByteArray())
    {
        m_text += QByteArray("horavane3_") + m_name + '{' + m_port +
                  (moreLabels.isEmpty() ? QByteArray() : ',' + moreLabels) + "} " + value + '\n';
    }
    // A state family: one series per state, 1 for the one it is in.
    template<typename State, std::size_t N>
    void states(const std::pair<State, const char *> (&all)[N], State current)
    {
        for (const auto &[state, label] : all)
            sample(state == current ? "1" : "0", QByteArray("state=\"") + label + '"');
    }
    QByteArray text() const { return m_text; }

private:
    QByteArray m_port;
    QByteArray m_name;
    QByteArray m_text;
};

// Decimal, to the last digit the value has: milliseconds of a time, microseconds of an offset.
QByteArray decimal(double v, int places)
{
    return QByteArray::number(v, 'f', places);
}

} // namespace

QByteArray FeedMetrics::text() const
{
    Writer w(port);
    w.family("frames_total", "counter", "Time frames received from the clock.");
    w.sample(QByteArray::number(qulonglong(frames)));
    w.family("frames_damaged_total", "counter",
             "Time frames received whose fields name no date or time of day.");
    w.sample(QByteArray::number(qulonglong(damaged)));
    w.family("frames_confirmed_total", "counter",
             "Time frames confirmed by the frame received a second before them.");
    w.sample(QByteArray::number(qulonglong(confirmed)));
    w.family("late_frames_total", "counter",
             "Time frames received later within the second than the clock's frames come; "
             "never fed.");
    w.sample(QByteArray::number(qulonglong(late)));
    w.family("chrony_samples_total", "counter", "Samples that reached chrony's socket.");
    w.sample(QByteArray::number(qulonglong(samples)));
    // Unknown until the first frame (or measurement): left out rather than shown as 0.
    if (lastFrameAt) {
        w.family("last_frame_timestamp_seconds", "gauge",
                 "When the last time frame arrived, by the PC's clock, in seconds since 1970.");
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(lastFrameAt->time_since_epoch());
        w.sample(decimal(double(ms.count()) / 1000.0, 3));
    }
    if (pcMinusClockSeconds) {
        w.family("pc_minus_clock_seconds", "gauge",
                 "The PC's clock minus the master clock at the last measured frame "
                 "(positive: the PC is ahead).");
        w.sample(decimal(*pcMinusClockSeconds, 6));
    }
    if (satellites) {
        w.family("satellites", "gauge",
                 "Satellites the clock's receiver tracks, as its last time frame reports.");
        w.sample(QByteArray::number(*satellites));
    }
    w.family(
        "port_state", "gauge",
        "The serial port: open (frames arrive), silent (open, no sound time frame for 3 s), lost "
        "(waiting for it to return) or stopped (the feed has ended); 1 for the state it "
        "is in.");
    w.states(PortStates, portState);
    w.family("feed_state", "gauge",
             "What becomes of the clock's time: waiting (no confirmed frame yet), feeding (the "
             "last frame's sample reached chrony), held_back (confirmed, not proven yet), "
             "not_fed (refused: a zone, a date, or chrony not reachable), silent, lost or "
             "stopped; 1 for the state it is in.");
    w.states(FeedStates, feedState);
    if (heldBackSeconds) {
        w.family("held_back_seconds", "gauge",
                 "How long the clock's confirmed time has been held back so far.");
        w.sample(decimal(*heldBackSeconds, 0));
    }
    if (heldBackMustSeconds) {
        w.family("held_back_limit_seconds", "gauge",
                 "How long a held-back time must hold at most before it is fed.");
        w.sample(decimal(*heldBackMustSeconds, 0));
    }
    // "feeding" only while samples go: a silent, lost or held-back feed is waiting for chrony.
    const State shownChrony =
        chrony == State::Feeding && feedState != FeedState::Feeding ? State::Waiting : chrony;
    w.family("chrony_state", "gauge",
             "The feed towards chrony: waiting (nothing sent lately), feeding (samples go), "
             "not_running (no socket), stale (nobody reads the socket), not_permitted or "
             "failed; 1 for the state it is in.");
    w.states(ChronyStates, shownChrony);
    return w.text();
}

Status writeMetricsFile(const QString &path, const QByteArray &text)
{
    // QSaveFile writes beside the file and renames over it; it never writes the file in place.
    // Unbuffered, so a write the system cuts short fails here and not in commit()'s flush, which
    // would rename the cut file into place all the same.
    QSaveFile file(path);
    const auto failed = [&] {
        const QString why = file.errorString();
        file.cancelWriting();
        return Status::failure(QStringLiteral("metrics: %1: %2").arg(path, why));
    };
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return failed();
    if (file.write(text) != text.size() || file.error() != QFileDevice::NoError)
        return failed();
    if (!file.commit())
        return Status::failure(QStringLiteral("metrics: %1: %2").arg(path, file.errorString()));
    return Status::success();
}

} // namespace hv::app
