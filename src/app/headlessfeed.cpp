// SPDX-License-Identifier: MIT
#include "headlessfeed.h"

#include "common/buildinfo.h"
#include "common/echoed.h"
#include "eventlog/eventlog.h"
#include "eventlog/filelogsink.h"
#include "eventlog/logfolder.h"
#include "eventlog/wiretext.h"
#include "feedlock.h"
#include "feedmetrics.h"
#include "intake/lineintake.h"
#include "link/portmap.h"
#include "link/systemseriallink.h"
#include "pctime/chronysocket.h"
#include "pctime/pctimepipeline.h"
#include "prefs/preferences.h"
#include "reports/timereport.h"
#include "signalstop.h"

#include <QCoreApplication>
#include <QTimer>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <optional>
#include <tuple>
#include <utility>

namespace {

using namespace hv;
using SteadyClock = std::chrono::steady_clock;
using SystemClock = std::chrono::system_clock;
// How often the metrics file is renewed when nothing changes.
constexpr int MetricsMs = 10000;

void print(const QString &line)
{
    std::fprintf(stderr, "horavane3: %s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
}

// The feed's event log. What the feed says goes to standard error as it always has, one line
// per change of state, and to the log with it; the log's other lines (frame counts, and with
// --verbose each frame) reach standard error only with --verbose. A log file that cannot be
// written is said at any level: it is news to whoever reads the journal.
class FeedLog
{
public:
    FeedLog()
    {
        QObject::connect(&m_log, &eventlog::EventLog::added, [this](const eventlog::Entry &e) {
            // A line being said is printed already.
            if (m_verbose && !(m_saying && e.text == *m_saying))
                print(e.text);
        });
        QObject::connect(&m_log, &eventlog::EventLog::sinkChanged,
                         [this](bool, const QString &text) {
                             if (!m_verbose)
                                 print(text);
                         });
    }

    void setFile(const QString &path)
    {
        m_file.emplace(path);
        m_log.setSink(&*m_file);
    }
    void setVerbose(bool on) { m_verbose = on; }
    bool verbose() const { return m_verbose; }
    void setPort(int port) { m_log.setPort(QStringLiteral("Com%1").arg(port)); }

    void say(const QString &line) { sayAs(eventlog::Kind::Info, line); }
    // A failure: said the same way, marked as a warning in the log.
    void warn(const QString &line) { sayAs(eventlog::Kind::Warning, line); }
    eventlog::EventLog &log() { return m_log; }

private:
    void sayAs(eventlog::Kind kind, const QString &line)
    {
        print(line);
        m_saying = &line;
        m_log.add(kind, line);
        m_saying = nullptr;
    }

    eventlog::EventLog m_log{eventlog::Origin::Feed};
    std::optional<eventlog::FileLogSink> m_file;
    bool m_verbose = false;
    const QString *m_saying = nullptr; // the line said now
};

using FeedState = app::FeedMetrics::FeedState;

// The feed's moving parts, one per run: the intake does the work, the feed says what it
// says and keeps the metrics.
class Feed
{
public:
    Feed(FeedLog &log, intake::LineIntake &intake, int port, QString metricsPath)
        : m_log(log)
        , m_intake(intake)
        , m_port(port)
        , m_metricsPath(std::move(metricsPath))
    {
        QObject::connect(&m_intake, &intake::LineIntake::said,
                         [this](eventlog::Kind kind, const QString &text, eventlog::Subjects) {
                             if (kind == eventlog::Kind::Warning)
                                 m_log.warn(text);
                             else
                                 m_log.say(text);
                         });
        QObject::connect(&m_intake, &intake::LineIntake::timeFrame,
                         [this](const intake::TimeVerdict &v) { count(v); });
        QObject::connect(&m_intake, &intake::LineIntake::statusChanged,
                         [this](const intake::ClockStatus &) { showState(); });
        m_metricsTimer.setInterval(MetricsMs);
        QObject::connect(&m_metricsTimer, &QTimer::timeout, [this] { writeMetrics(); });
        m_metrics.port = port;
    }

    bool open()
    {
        const Status opened = m_intake.open(m_port);
        if (!opened.ok()) {
            m_log.warn(opened.description());
            return false;
        }
        link::SerialLink &line = m_intake.link();
        line.discardInput();
        m_log.say(QStringLiteral("%1: open; feeding chrony at %2; line reader: %3")
                      .arg(line.portLabel(), echoed(m_intake.pcTime().chrony().path()),
                           line.readerPriority()));
        if (!m_metricsPath.isEmpty())
            m_metricsTimer.start();
        showState(); // the first metrics file: the port is open
        return true;
    }

    // The feed ends: the metrics file says so last.
    void stop()
    {
        m_intake.tally().flush();
        m_metricsTimer.stop();
        m_stopped = true;
        showState();
    }

private:
    void count(const intake::TimeVerdict &v)
    {
        ++m_metrics.frames;
        if (!v.sound)
            ++m_metrics.damaged;
        if (v.late)
            ++m_metrics.late;
        if (v.confirmed)
            ++m_metrics.confirmed;
        m_metrics.lastFrameAt = v.arrived.realtime;
        if (!v.sound)
            return;
        m_metrics.satellites = reports::satelliteText(v.payload).toInt();
        if (v.measurement.measured())
            m_metrics.pcMinusClockSeconds = -double(v.measurement.at.offset->count()) / 1e6;
        const auto &chrony = m_intake.pcTime().chrony();
        m_fedLast = v.fed && chrony.state() == pctime::ChronyFeed::State::Feeding;
        if (m_fedLast)
            ++m_metrics.samples;
        m_notFedLast = !v.notFed.isEmpty() || (v.fed && !m_fedLast);
        showState();
    }

    app::FeedMetrics::PortState portState() const
    {
        using Port = app::FeedMetrics::PortState;
        if (m_stopped)
            return Port::Stopped;
        switch (m_intake.status().state) {
        case intake::ClockState::NoPort:
        case intake::ClockState::PortLost:
            return Port::Lost;
        case intake::ClockState::NoSignal:
            return Port::Silent;
        default:
            return Port::Open;
        }
    }

    // What the feed does now, from the intake's state and the last frame.
    FeedState feedState() const
    {
        if (m_stopped)
            return FeedState::Stopped;
        switch (m_intake.status().state) {
        case intake::ClockState::NoPort:
        case intake::ClockState::PortLost:
            return FeedState::Lost;
        case intake::ClockState::NoSignal:
            return FeedState::Silent;
        case intake::ClockState::HeldBack:
            return FeedState::HeldBack;
        case intake::ClockState::Waiting:
        case intake::ClockState::Unconfirmed:
            return FeedState::Waiting;
        case intake::ClockState::Confirmed:
            break;
        }
        if (m_fedLast)
            return FeedState::Feeding;
        return m_notFedLast ? FeedState::NotFed : FeedState::Waiting;
    }

    void showState()
    {
        const auto before =
            std::make_tuple(m_metrics.portState, m_metrics.feedState, m_metrics.chrony,
                            m_metrics.heldBackSeconds.has_value());
        m_metrics.portState = portState();
        m_metrics.feedState = feedState();
        m_metrics.chrony = m_intake.pcTime().chrony().state();
        if (m_metrics.feedState == FeedState::HeldBack) {
            const intake::ClockStatus &s = m_intake.status();
            m_metrics.heldBackSeconds = double(s.heldFor.count());
            m_metrics.heldBackMustSeconds =
                s.mustHold ? std::optional<double>(double(s.mustHold->count())) : std::nullopt;
        } else {
            m_metrics.heldBackSeconds.reset();
            m_metrics.heldBackMustSeconds.reset();
        }
        // A file per change of state, and the timer's renewal for the counts.
        if (before != std::make_tuple(m_metrics.portState, m_metrics.feedState, m_metrics.chrony,
                                      m_metrics.heldBackSeconds.has_value()))
            writeMetrics();
    }

    void writeMetrics()
    {
        if (m_metricsPath.isEmpty())
            return;
        const Status written = app::writeMetricsFile(m_metricsPath, m_metrics.text());
        if (written.ok())
            m_metricsTrouble.clear();
        else if (m_metricsTrouble.begins(written.description()))
            m_log.warn(written.description() +
                       QStringLiteral("; the last whole file stays until a write succeeds"));
    }

    FeedLog &m_log;
    intake::LineIntake &m_intake;
    const int m_port;
    const QString m_metricsPath;
    QTimer m_metricsTimer;
    app::FeedMetrics m_metrics;
    pctime::TroubleLatch m_metricsTrouble;
    bool m_fedLast = false;
    bool m_notFedLast = false;
    bool m_stopped = false;
};

} // namespace

int runHeadlessFeed(int &argc, char **argv, const StartRequest &request)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Horavane 3"));
    QCoreApplication::setOrganizationName(QStringLiteral("HV7PANEL"));

    // The profile's log file, which the window of the profile writes too; its lines say "feed".
    FeedLog log;
    log.setVerbose(request.verbose);
    log.setFile(eventlog::logPlace(request.profile));
    log.log().info(QStringLiteral("Horavane 3 %1 feed started").arg(QLatin1String(build::Version)));

    // SIGTERM and SIGINT end the loop; the port closes and its lock goes with it. Caught from
    // before any lock is made: a signal during start-up waits for the loop, which then ends
    // at once, and nothing is left behind.
    link::SystemSerialLink link(link::defaultPortsDir());
    const app::SignalStop stop([&link] { link.close(); });

    // What the panel stored in the profile: the port used last, chrony's socket, the line's
    // delay. Nothing is written here: the feed changes no preference.
    const auto preferences = prefs::Preferences::forUser(request.profile);
    if (!preferences->readProblem().isEmpty())
        log.warn(preferences->readProblem());
    int port = 0;
    if (request.port) {
        port = *request.port;
    } else {
        const auto stored = preferences->port();
        if (!stored.value) {
            log.warn(stored.status.description() + QStringLiteral("; give the port with --port N"));
            return 1;
        }
        port = *stored.value;
    }
    const QString socket =
        request.socket ? QString::fromStdString(*request.socket) : preferences->chronySocket();
    double delayMs = 0;
    if (request.lineDelayMs) {
        delayMs = *request.lineDelayMs;
    } else {
        const auto delay = preferences->lineDelayMs();
        if (!delay.status.ok())
            log.warn(delay.status.description());
        delayMs = delay.value.value_or(0.0);
    }

    // A stored path no socket can have would fail every sample: refused at once, like the
    // option, with the status that keeps a service from starting the feed again and again.
    if (const QString why = pctime::socketPathProblem(socket); !why.isEmpty()) {
        log.warn(QStringLiteral("chrony's socket \"%1\": %2; give one with --socket PATH")
                     .arg(echoed(socket), why));
        return 2;
    }

    // One feed per socket: refused before the port is touched.
    app::FeedLock socketLock;
    if (const Status locked = socketLock.take(socket, QStringLiteral("Com%1").arg(port));
        !locked.ok()) {
        log.warn(locked.description());
        return 1;
    }
    if (!socketLock.problem().isEmpty())
        log.warn(socketLock.problem());

    pctime::ChronySocketSender sender;
    pctime::PcTimePipeline pipeline(build::date(), sender);
    pipeline.setMode(pctime::PcTimeMode::FeedChrony);
    pipeline.chrony().setPath(socket);
    pipeline.keeper().setLineDelay(std::chrono::microseconds(std::llround(delayMs * 1000.0)));

    link.setPortNumber(port);
    // No window to keep responsive: the first line can wait for rtkit's answer.
    link.setRtkitAsk(link::SystemSerialLink::RtkitAsk::AtOpen);
    log.setPort(port);
    intake::LineIntake intake(link, pipeline, log.log());
    // With --verbose each frame is a line of its own, not only a count a minute.
    intake.tally().setWireDetail(log.verbose());
    Feed feed(log, intake, port,
              request.metrics ? QString::fromStdString(*request.metrics) : QString());
    if (!feed.open())
        return 1;

    const int status = QCoreApplication::exec();
    link.close();
    feed.stop();
    socketLock.release();
    log.say(QStringLiteral("stopped"));
    return status;
}
