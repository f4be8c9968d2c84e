// SPDX-License-Identifier: MIT
#include "headlessfeed.h"

#include "common/buildinfo.h"
#include "link/portmap.h"
#include "link/qtseriallink.h"
#include "link/receivewindow.h"
#include "panel/preferences.h"
#include "reports/chronysocket.h"
#include "reports/pctimepipeline.h"
#include "reports/timereport.h"
#include "signalstop.h"

#include <QCoreApplication>
#include <QTimer>

#include <cmath>
#include <cstdio>

namespace {

using namespace hv;

// How often a lost port is tried again.
constexpr int ReopenMs = 2000;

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
    Feed(link::SerialLink &link, reports::PcTimePipeline &pipeline)
        : m_link(link)
        , m_pipeline(pipeline)
    {
        QObject::connect(&m_link, &link::SerialLink::received,
                         [this](const QByteArray &bytes) { received(bytes); });
        QObject::connect(&m_link, &link::SerialLink::lost,
                         [this](const QString &why) { lost(why); });
        m_reopen.setInterval(ReopenMs);
        QObject::connect(&m_reopen, &QTimer::timeout, [this] { reopen(); });
    }

    bool open()
    {
        const Status opened = m_link.open();
        if (!opened.ok()) {
            say(opened.description());
            return false;
        }
        m_link.discardInput();
        say(QStringLiteral("%1: open; feeding chrony at %2")
                .arg(m_link.portLabel(), m_pipeline.chrony().path()));
        return true;
    }

private:
    void received(const QByteArray &bytes)
    {
        const auto now = std::chrono::steady_clock::now();
        for (const char c : bytes) {
            if (m_rx.push(static_cast<std::uint8_t>(c), now) != link::ReceiveWindow::Frame::Time)
                continue;
            m_rx.TimeFlag = 0;
            const bool confirmed = m_pipeline.arrived(m_rx.TimeData, now);
            m_pipeline.take(reports::clockReport(m_rx.TimeData), confirmed, now);
            tell();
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
            say(reports::jumpHeldText());
        if (!m_firstSent && m_pipeline.chrony().state() == reports::ChronyFeed::State::Feeding) {
            m_firstSent = true;
            const auto &last = m_pipeline.history().points().back();
            say(QStringLiteral("first sample: the clock minus the PC is %1")
                    .arg(secondsText(last.offsetMs / 1000.0)));
        }
    }

    void lost(const QString &why)
    {
        say(QStringLiteral("%1; trying again every %2 s").arg(why).arg(ReopenMs / 1000));
        m_reopen.start();
    }

    void reopen()
    {
        // Quietly until it works: the loss was said once.
        if (!m_link.open().ok())
            return;
        m_reopen.stop();
        m_link.discardInput();
        say(QStringLiteral("%1: open again").arg(m_link.portLabel()));
    }

    link::SerialLink &m_link;
    reports::PcTimePipeline &m_pipeline;
    link::ReceiveWindow m_rx;
    reports::TroubleLatch m_refusals;
    QTimer m_reopen;
    bool m_firstSent = false;
};

} // namespace

int runHeadlessFeed(int &argc, char **argv, const FeedRequest &request)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Horavane 3"));
    QCoreApplication::setOrganizationName(QStringLiteral("HV7PANEL"));

    // What the panel stored: the port used last, chrony's socket, the line's delay. Nothing is
    // written here: the feed changes no preference.
    const auto preferences = panel::Preferences::forUser();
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
    const auto delay = preferences->lineDelayMs();
    if (!delay.status.ok())
        say(delay.status.description());

    reports::ChronySocketSender sender;
    reports::PcTimePipeline pipeline(build::date(), sender);
    pipeline.setMode(reports::PcTimeMode::FeedChrony);
    pipeline.chrony().setPath(socket);
    pipeline.keeper().setLineDelay(
        std::chrono::microseconds(std::llround(delay.value.value_or(0.0) * 1000.0)));

    link::QtSerialLink link(link::defaultPortsDir());
    link.setPortNumber(port);
    Feed feed(link, pipeline);
    if (!feed.open())
        return 1;

    // SIGTERM and SIGINT end the loop; the port closes and its lock goes with it.
    const app::SignalStop stop([&link] { link.close(); });
    const int status = QCoreApplication::exec();
    link.close();
    say(QStringLiteral("stopped"));
    return status;
}
