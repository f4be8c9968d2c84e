// SPDX-License-Identifier: MIT
#include "headlessfeed.h"

#include "common/buildinfo.h"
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

void say(const QString &line)
{
    std::fprintf(stderr, "horavane3: %s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
}

QString secondsText(double s)
{
    return (s >= 0 ? QStringLiteral("+") : QString()) + QString::number(s, 'f', 6) +
           QStringLiteral(" s");
}

// The feed's moving parts, one per run.
class Feed
{
public:
    Feed(link::SerialLink &link, pctime::PcTimePipeline &pipeline, int port, QString metricsPath)
        : m_link(link)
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
            say(opened.description());
            return false;
        }
        m_link.discardInput();
        say(QStringLiteral("%1: open; feeding chrony at %2; line reader: %3")
                .arg(m_link.portLabel(), m_pipeline.chrony().path(), m_link.readerPriority()));
        if (!m_metricsPath.isEmpty())
            m_metricsTimer.start();
        portOpened(); // the first metrics file: the port is open
        return true;
    }

    // The feed ends: the metrics file says so last.
    void stop()
    {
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
            if (m_rx.push(static_cast<std::uint8_t>(bytes[i]), stamp, later) !=
                link::ReceiveWindow::Frame::Time)
                continue;
            m_rx.TimeFlag = 0;
            const link::Instant at = m_rx.timeArrived;
            const bool confirmed = m_pipeline.arrived(m_rx.TimeData, at.monotonic);
            const reports::ClockReport report = reports::clockReport(m_rx.TimeData);
            const pctime::Measurement &taken = m_pipeline.take(report, confirmed, at);
            count(report, taken, at.realtime);
            tell();
            const QString again = m_silence.frame(at.monotonic, at.realtime);
            if (!again.isEmpty())
                say(again);
            setPortState(PortState::Open);
            countSilence();
        }
    }

    void count(const reports::ClockReport &report, const pctime::Measurement &taken,
               SystemClock::time_point pcNow)
    {
        ++m_metrics.frames;
        if (!report.day || !report.timeOfDay)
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
            say(QStringLiteral("chrony: %1").arg(m_pipeline.chrony().stateText()));
        const QString notFed = m_pipeline.notFedBecause();
        if (!notFed.isEmpty()) {
            if (m_refusals.begins(notFed.section(QLatin1Char(':'), 0, 0)))
                say(QStringLiteral("not fed to chrony: %1").arg(notFed));
            return;
        }
        if (!m_pipeline.fedLast())
            return;
        m_refusals.clear();
        if (m_pipeline.keeper().last().jumpHeld)
            say(pctime::jumpHeldText());
        if (!m_firstSent && m_pipeline.chrony().state() == pctime::ChronyFeed::State::Feeding) {
            m_firstSent = true;
            const auto &last = m_pipeline.history().points().back();
            say(QStringLiteral("first sample: the PC minus the clock is %1")
                    .arg(secondsText(last.pcMinusClockMs / 1000.0)));
        }
    }

    void lost(const QString &why)
    {
        say(QStringLiteral("%1; trying again every %2 s").arg(why).arg(ReopenMs / 1000));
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
                say(QStringLiteral("Com%1: waiting for %2").arg(m_port).arg(entry));
            }
            return;
        }
        m_reopen.stop();
        m_link.discardInput();
        say(QStringLiteral("%1: open again").arg(m_link.portLabel()));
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
            say(words);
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
            say(written.description());
    }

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

    // SIGTERM and SIGINT end the loop; the port closes and its lock goes with it. Caught from
    // before any lock is made: a signal during start-up waits for the loop, which then ends
    // at once, and nothing is left behind.
    link::QtSerialLink link(link::defaultPortsDir());
    const app::SignalStop stop([&link] { link.close(); });

    // What the panel stored in the profile: the port used last, chrony's socket, the line's
    // delay. Nothing is written here: the feed changes no preference.
    const auto preferences = prefs::Preferences::forUser(request.profile);
    if (!preferences->readProblem().isEmpty())
        say(preferences->readProblem());
    int port = 0;
    if (request.port) {
        port = *request.port;
    } else {
        const auto stored = preferences->port();
        if (!stored.value) {
            say(stored.status.description() + QStringLiteral("; give the port with --port N"));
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
            say(delay.status.description());
        delayMs = delay.value.value_or(0.0);
    }

    // One feed per socket: refused before the port is touched.
    app::FeedLock socketLock;
    if (const Status locked = socketLock.take(socket, QStringLiteral("Com%1").arg(port));
        !locked.ok()) {
        say(locked.description());
        return 1;
    }
    if (!socketLock.problem().isEmpty())
        say(socketLock.problem());

    pctime::ChronySocketSender sender;
    pctime::PcTimePipeline pipeline(build::date(), sender);
    pipeline.setMode(pctime::PcTimeMode::FeedChrony);
    pipeline.chrony().setPath(socket);
    pipeline.keeper().setLineDelay(std::chrono::microseconds(std::llround(delayMs * 1000.0)));

    link.setPortNumber(port);
    // No window to keep responsive: the first line can wait for rtkit's answer.
    link.setRtkitAsk(link::QtSerialLink::RtkitAsk::AtOpen);
    Feed feed(link, pipeline, port,
              request.metrics ? QString::fromStdString(*request.metrics) : QString());
    if (!feed.open())
        return 1;

    const int status = QCoreApplication::exec();
    link.close();
    feed.stop();
    socketLock.release();
    say(QStringLiteral("stopped"));
    return status;
}
