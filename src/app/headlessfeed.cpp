// SPDX-License-Identifier: MIT
#include "headlessfeed.h"

#include "common/buildinfo.h"
#include "eventlog/eventlog.h"
#include "eventlog/filelogsink.h"
#include "eventlog/frametally.h"
#include "eventlog/logfolder.h"
#include "eventlog/wiretext.h"
#include "feedlock.h"
#include "feedmetrics.h"
#include "link/portmap.h"
#include "link/qtseriallink.h"
#include "link/receivewindow.h"
#include "pctime/chronysocket.h"
#include "pctime/pctimepipeline.h"
#include "prefs/preferences.h"
#include "reports/framesilence.h"
#include "reports/timereport.h"
#include "signalstop.h"

#include <QCoreApplication>
#include <QTimer>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <optional>
#include <utility>

namespace {

using namespace hv;
using SteadyClock = std::chrono::steady_clock;
using SystemClock = std::chrono::system_clock;
using PortState = app::FeedMetrics::PortState;

// How often a lost port is tried again.
constexpr int ReopenMs = 2000;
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
    void setVerbose(bool on)
    {
        m_verbose = on;
        m_tally.setWireDetail(on);
    }
    void setPort(int port) { m_log.setPort(QStringLiteral("Com%1").arg(port)); }

    void say(const QString &line) { sayAs(eventlog::Kind::Info, line); }
    // A failure: said the same way, marked as a warning in the log.
    void warn(const QString &line) { sayAs(eventlog::Kind::Warning, line); }
    eventlog::EventLog &log() { return m_log; }
    eventlog::FrameTally &tally() { return m_tally; }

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
    eventlog::FrameTally m_tally{m_log};
    bool m_verbose = false;
    const QString *m_saying = nullptr; // the line said now
};

QString secondsText(double s)
{
    return (s >= 0 ? QStringLiteral("+") : QString()) + QString::number(s, 'f', 6) +
           QStringLiteral(" s");
}

// The feed's moving parts, one per run.
class Feed
{
public:
    Feed(FeedLog &log, link::SerialLink &link, pctime::PcTimePipeline &pipeline, int port,
         QString metricsPath)
        : m_log(log)
        , m_link(link)
        , m_pipeline(pipeline)
        , m_port(port)
        , m_metricsPath(std::move(metricsPath))
    {
        QObject::connect(&m_link, &link::SerialLink::received,
                         [this](const QByteArray &bytes, const link::ReadStamp &stamp) {
                             received(bytes, stamp);
                         });
        QObject::connect(&m_link, &link::SerialLink::lost,
                         [this](const QString &why) { lost(why); });
        m_reopen.setInterval(ReopenMs);
        QObject::connect(&m_reopen, &QTimer::timeout, [this] { reopen(); });
        m_quiet.setSingleShot(true);
        QObject::connect(&m_quiet, &QTimer::timeout, [this] { quiet(); });
        m_metricsTimer.setInterval(MetricsMs);
        QObject::connect(&m_metricsTimer, &QTimer::timeout, [this] { writeMetrics(); });
        m_metrics.port = port;
    }

    bool open()
    {
        const Status opened = m_link.open();
        if (!opened.ok()) {
            m_log.warn(opened.description());
            return false;
        }
        m_link.discardInput();
        m_log.say(
            QStringLiteral("%1: open; feeding chrony at %2; line reader: %3")
                .arg(m_link.portLabel(), m_pipeline.chrony().path(), m_link.readerPriority()));
        if (!m_metricsPath.isEmpty())
            m_metricsTimer.start();
        portOpened(); // the first metrics file: the port is open
        return true;
    }

    // The feed ends: the metrics file says so last.
    void stop()
    {
        m_log.tally().flush();
        m_reopen.stop();
        m_quiet.stop();
        m_metricsTimer.stop();
        setPortState(PortState::Stopped);
    }

private:
    void received(const QByteArray &bytes, const link::ReadStamp &stamp)
    {
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            const int later = static_cast<int>(bytes.size() - 1 - i);
            const auto frame = m_rx.push(static_cast<std::uint8_t>(bytes[i]), stamp, later);
            if (frame == link::ReceiveWindow::Frame::Dump) {
                // Nothing here asks for one; logged for whoever reads the wire.
                m_rx.DumpFlag = 0;
                m_log.log().wire(eventlog::dumpFrameText(m_rx.DumpData));
            }
            if (frame != link::ReceiveWindow::Frame::Time)
                continue;
            m_rx.TimeFlag = 0;
            const link::Instant at = m_rx.timeArrived;
            const bool confirmed = m_pipeline.arrived(m_rx.TimeData, at.monotonic);
            m_log.tally().frame(m_rx.TimeData, m_pipeline.lastArrivedLate());
            const reports::ClockReport report = reports::clockReport(m_rx.TimeData);
            const pctime::Measurement &taken = m_pipeline.take(report, confirmed, at);
            count(report, taken, at.realtime);
            tell();
            const QString again = m_silence.frame(at.monotonic, at.realtime);
            if (!again.isEmpty())
                m_log.say(again);
            setPortState(PortState::Open);
            countSilence();
        }
    }

    void count(const reports::ClockReport &report, const pctime::Measurement &taken,
               SystemClock::time_point pcNow)
    {
        ++m_metrics.frames;
        // A leap second is a true frame, though it has no time of day to feed.
        if ((!report.day || !report.timeOfDay) && !report.leapSecond)
            ++m_metrics.damaged;
        if (taken.confirmed)
            ++m_metrics.confirmed;
        m_metrics.lastFrameAt = pcNow;
        m_metrics.satellites = reports::satelliteText(m_rx.TimeData).toInt();
        if (taken.measured())
            m_metrics.pcMinusClockSeconds = -double(taken.at.offset->count()) / 1e6;
        const auto chrony = m_pipeline.chrony().state();
        if (m_pipeline.fedLast() && chrony == pctime::ChronyFeed::State::Feeding)
            ++m_metrics.samples;
        if (chrony != m_metrics.chrony) {
            m_metrics.chrony = chrony;
            writeMetrics();
        }
    }

    void tell()
    {
        if (m_pipeline.chronyChanged())
            m_log.say(QStringLiteral("chrony: %1").arg(m_pipeline.chrony().stateText()));
        const QString notFed = m_pipeline.notFedBecause();
        if (!notFed.isEmpty()) {
            if (m_refusals.begins(notFed.section(QLatin1Char(':'), 0, 0)))
                m_log.say(QStringLiteral("not fed to chrony: %1").arg(notFed));
            return;
        }
        if (!m_pipeline.fedLast())
            return;
        m_refusals.clear();
        if (m_pipeline.keeper().last().jumpHeld)
            m_log.say(pctime::jumpHeldText());
        if (!m_firstSent && m_pipeline.chrony().state() == pctime::ChronyFeed::State::Feeding) {
            m_firstSent = true;
            const auto &last = m_pipeline.history().points().back();
            m_log.say(QStringLiteral("first sample: the PC minus the clock is %1")
                          .arg(secondsText(last.pcMinusClockMs / 1000.0)));
        }
    }

    void lost(const QString &why)
    {
        m_log.tally().flush();
        m_log.warn(QStringLiteral("%1; trying again every %2 s").arg(why).arg(ReopenMs / 1000));
        m_waitingSaid = false;
        m_silence.closed();
        countSilence();
        setPortState(PortState::Lost);
        m_reopen.start();
    }

    void reopen()
    {
        // Quietly until it works: the loss was said once. A ports entry that has gone is said
        // once too: the port waits for it, and never takes another device for it.
        if (!m_link.open().ok()) {
            const QString entry = m_link.missingEntry();
            if (!entry.isEmpty() && !m_waitingSaid) {
                m_waitingSaid = true;
                m_log.say(QStringLiteral("Com%1: waiting for %2").arg(m_port).arg(entry));
            }
            return;
        }
        m_reopen.stop();
        m_link.discardInput();
        m_log.say(QStringLiteral("%1: open again").arg(m_link.portLabel()));
        portOpened();
    }

    void portOpened()
    {
        m_silence.opened(m_port, SteadyClock::now(), SystemClock::now());
        countSilence();
        setPortState(m_silence.said() ? PortState::Silent : PortState::Open);
    }

    // Wakes once, when the clock would have been silent too long.
    void countSilence()
    {
        const auto due = m_silence.dueIn(SteadyClock::now());
        if (due)
            m_quiet.start(static_cast<int>(due->count()));
        else
            m_quiet.stop();
    }

    void quiet()
    {
        const QString words = m_silence.check(SteadyClock::now());
        if (!words.isEmpty()) {
            m_log.tally().flush(); // the frames before the silence, then the silence
            m_log.say(words);
            setPortState(PortState::Silent);
        }
        countSilence();
    }

    void setPortState(PortState state)
    {
        if (m_metrics.portState == state)
            return;
        m_metrics.portState = state;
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
            m_log.warn(written.description());
    }

    FeedLog &m_log;
    link::SerialLink &m_link;
    pctime::PcTimePipeline &m_pipeline;
    const int m_port;
    const QString m_metricsPath;
    link::ReceiveWindow m_rx;
    pctime::TroubleLatch m_refusals;
    reports::FrameSilence m_silence;
    QTimer m_reopen;
    QTimer m_quiet;
    QTimer m_metricsTimer;
    app::FeedMetrics m_metrics;
    pctime::TroubleLatch m_metricsTrouble;
    bool m_firstSent = false;
    bool m_waitingSaid = false;
};

} // namespace

int runHeadlessFeed(int &argc, char **argv, const FeedRequest &request)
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
    link::QtSerialLink link(link::defaultPortsDir());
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
    link.setRtkitAsk(link::QtSerialLink::RtkitAsk::AtOpen);
    log.setPort(port);
    Feed feed(log, link, pipeline, port,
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
