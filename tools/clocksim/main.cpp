// SPDX-License-Identifier: MIT
// clocksim: a software clock on a pseudo-terminal (or a serial port) for the panel to talk to.
#include "clocksimulator.h"
#include "simoptions.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int g_signalPipe[2] = {-1, -1};

void onSignal(int number)
{
    const char byte = char(number);
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &byte, 1);
}

// Signals arrive through a socket pair so that the handling (quit, restore the link) runs on
// the event loop and not inside the handler.
bool catchSignals()
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0)
        return false;
    struct sigaction sa
    {
    };
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGUSR1})
        ::sigaction(s, &sa, nullptr);
    return true;
}

void fail(const QString &message)
{
    std::fprintf(stderr, "horavane3-clocksim: %s\n", qPrintable(message));
    std::exit(2);
}

// Each log line to standard output and, when given, to the log file, with the host's time.
void keepLog(hv::clocksim::ClockSimulator &sim, QFile &file)
{
    QObject::connect(
        &sim, &hv::clocksim::ClockSimulator::logLine, &sim, [&file](const QString &line) {
            const QByteArray text =
                (QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss.zzz ")) + line +
                 QLatin1Char('\n'))
                    .toLocal8Bit();
            std::fputs(text.constData(), stdout);
            std::fflush(stdout);
            if (file.isOpen()) {
                file.write(text);
                file.flush();
            }
        });
    QObject::connect(&sim, &hv::clocksim::ClockSimulator::lineBack, &sim, [](const QString &path) {
        std::printf("device %s\n", qPrintable(path));
        std::fflush(stdout);
    });
}

// What the simulator says first: who it is, where, and what it was asked to keep doing.
void logStart(hv::clocksim::ClockSimulator &sim, const hv::clocksim::SimOptions &options)
{
    sim.logLine(
        QStringLiteral("product %1, seed %2, line %3%4")
            .arg(sim.clock().model())
            .arg(options.seed)
            .arg(sim.devicePath(), sim.portEntry().isEmpty()
                                       ? QString()
                                       : QStringLiteral(", linked from %1").arg(sim.portEntry())));
    if (options.stuckSetting)
        sim.logLine(QStringLiteral("%1 stays %2 whatever the commands say")
                        .arg(options.stuckSetting->name)
                        .arg(options.stuckSetting->value));
    for (const QString &recovered : sim.portRecovered())
        sim.logLine(recovered);
}

// The line the options name, linked as comN when asked for, and its device said as the first
// line of output; the run ends here when the line cannot be had.
void openLine(hv::clocksim::ClockSimulator &sim, const hv::clocksim::SimOptions &options)
{
    QString error;
    const bool opened =
        options.device ? sim.openDevice(*options.device, &error) : sim.openPty(&error);
    if (!opened)
        fail(error);
    if (options.com && !sim.linkPort(*options.com, QString(), &error))
        fail(error);
    if (!catchSignals())
        fail(QStringLiteral("cannot catch signals"));
    std::printf("%s\n", qPrintable(sim.devicePath()));
    std::fflush(stdout);
}

// The simulator the options describe, on its line, until a signal ends the run.
int run(const hv::clocksim::SimOptions &options)
{
    // Declared first, so that it outlives every log line the simulator says.
    QFile log;
    hv::clocksim::ClockSimulator sim(options.model, options.seed);
    sim.setFaults(options.faults);
    sim.clock().shift(options.offsetMs);
    if (options.stuckSetting)
        sim.clock().setStuckSetting(*options.stuckSetting);
    sim.setLogTimeFrames(options.logTimeFrames);

    openLine(sim, options);
    if (options.logFile) {
        log.setFileName(*options.logFile);
        if (!log.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
            fail(QStringLiteral("%1: %2").arg(log.fileName(), log.errorString()));
    }
    keepLog(sim, log);

    QSocketNotifier signalNotifier{qintptr(g_signalPipe[0]), QSocketNotifier::Read};
    QObject::connect(&signalNotifier, &QSocketNotifier::activated, &sim, [&sim] {
        char byte = 0;
        if (::read(g_signalPipe[0], &byte, 1) != 1)
            return;
        if (byte == SIGUSR1) {
            sim.setSilent(!sim.faults().silent);
            sim.logLine(sim.faults().silent ? QStringLiteral("silent now")
                                            : QStringLiteral("speaking again"));
            return;
        }
        QCoreApplication::quit();
    });

    logStart(sim, options);
    if (options.vanishAfterSeconds > 0) {
        QTimer::singleShot(
            options.vanishAfterSeconds * 1000, &sim,
            [&sim, forMs = options.vanishForSeconds * 1000] { sim.disappearFor(forMs); });
    }
    sim.start();
    return QCoreApplication::exec();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("horavane3-clocksim"));
    QCoreApplication::setApplicationVersion(QStringLiteral(CLOCKSIM_VERSION));

    QCommandLineParser parser;
    hv::clocksim::declareOptions(parser);
    // --help, --version and an unknown option end the run here.
    parser.process(app);
    QString error;
    const std::optional<hv::clocksim::SimOptions> options =
        hv::clocksim::readOptions(parser, &error);
    if (!options)
        fail(error);
    return run(*options);
}
