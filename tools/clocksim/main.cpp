// SPDX-License-Identifier: MIT
// clocksim: a software clock on a pseudo-terminal (or a serial port) for the panel to talk to.
#include "clocksimulator.h"
#include "models.h"
#include "protocol.h"

#include <QCommandLineOption>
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

double share(const QCommandLineParser &p, const QCommandLineOption &o)
{
    if (!p.isSet(o))
        return 0.0;
    bool ok = false;
    const double percent = p.value(o).toDouble(&ok);
    if (!ok || percent < 0.0 || percent > 100.0)
        fail(QStringLiteral("--%1 wants a percentage 0..100, not '%2'")
                 .arg(o.names().first(), p.value(o)));
    return percent / 100.0;
}

int number(const QCommandLineParser &p, const QCommandLineOption &o, int low, int high,
           int fallback)
{
    if (!p.isSet(o))
        return fallback;
    bool ok = false;
    const int v = p.value(o).toInt(&ok);
    if (!ok || v < low || v > high)
        fail(QStringLiteral("--%1 wants a whole number %2..%3, not '%4'")
                 .arg(o.names().first())
                 .arg(low)
                 .arg(high)
                 .arg(p.value(o)));
    return v;
}

// Seconds with a fraction and a sign, within +-`most`, as milliseconds.
qint64 secondsMs(const QString &text, const QString &option, double most)
{
    bool ok = false;
    const double s = text.toDouble(&ok);
    if (!ok || s < -most || s > most)
        fail(QStringLiteral("--%1 wants seconds within +-%2, a fraction and a sign allowed "
                            "(-30.4), not '%3'")
                 .arg(option)
                 .arg(most, 0, 'f', 0)
                 .arg(text));
    return qint64(s * 1000.0 + (s < 0 ? -0.5 : 0.5));
}

// Ten years either way: far enough for a stale PC, short of overflowing a clock's date.
constexpr double MostOffsetSeconds = 10 * 366 * 86400.0;

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("horavane3-clocksim"));
    QCoreApplication::setApplicationVersion(QStringLiteral(CLOCKSIM_VERSION));

    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral(
        "A software master clock for the Horavane panel: it sends a time frame on every second,\n"
        "answers the read-device request with a settings dump and applies every command.\n"
        "The first line on standard output is the device the panel should open.\n"
        "SIGUSR1 toggles silence; SIGINT, SIGTERM and SIGHUP quit and put the comN entry back;\n"
        "after a SIGKILL the next run with the same --com puts it back.\n"
        "Factory settings: zone -5 with automatic DST (second Sunday of March 02:00 to first\n"
        "Sunday of November 02:00, local standard time), SMPTE DF, window 5 frames, format L,\n"
        "KR1 24-hour, resync off at 00:00:00, offsets 0, polarity high, relays at 00:00,\n"
        "KR1 time code, 24-hour display."));
    p.addHelpOption();
    p.addVersionOption();
    const QCommandLineOption com(QStringLiteral("com"),
                                 QStringLiteral("Make <config>/HV7PANEL/ports/comN (config: "
                                                "$XDG_CONFIG_HOME when absolute, else "
                                                "~/.config) a link to the pty, restored on "
                                                "exit. N is 1..50."),
                                 QStringLiteral("N"));
    const QCommandLineOption device(QStringLiteral("device"),
                                    QStringLiteral("Use this serial port at 9600 8N1 instead of "
                                                   "a pseudo-terminal (null-modem bench test)."),
                                    QStringLiteral("PATH"));
    const QCommandLineOption model(QStringLiteral("model"),
                                   QStringLiteral("Product code 0..%1 (%2). Default 0.")
                                       .arg(hv::clocksim::kProductCodeMask)
                                       .arg(hv::clocksim::modelList()),
                                   QStringLiteral("N"));
    const QCommandLineOption seed(QStringLiteral("seed"),
                                  QStringLiteral("Seed of the random generator behind faults and "
                                                 "satellite count. Default 1."),
                                  QStringLiteral("N"));
    const QCommandLineOption logFile(QStringLiteral("log"),
                                     QStringLiteral("Write the log to FILE as well as to "
                                                    "standard output. It shows every frame "
                                                    "received and sent, in hex and in words, "
                                                    "but time frames only with "
                                                    "--log-time-frames."),
                                     QStringLiteral("FILE"));
    const QCommandLineOption logTime(QStringLiteral("log-time-frames"),
                                     QStringLiteral("Log every time frame sent, too."));
    const QCommandLineOption drop(QStringLiteral("drop"),
                                  QStringLiteral("Lose this percentage of the bytes sent."),
                                  QStringLiteral("PERCENT"));
    const QCommandLineOption corrupt(QStringLiteral("corrupt"),
                                     QStringLiteral("Change this percentage of the bytes sent."),
                                     QStringLiteral("PERCENT"));
    const QCommandLineOption garbage(QStringLiteral("garbage"),
                                     QStringLiteral("Put 1..6 random bytes before this "
                                                    "percentage of the frames sent."),
                                     QStringLiteral("PERCENT"));
    const QCommandLineOption split(QStringLiteral("split"),
                                   QStringLiteral("Send each frame in two or three writes, "
                                                  "15 ms apart."));
    const QCommandLineOption merge(QStringLiteral("merge"),
                                   QStringLiteral("Send N frames together in one write "
                                                  "(1..10)."),
                                   QStringLiteral("N"));
    const QCommandLineOption silent(QStringLiteral("silent"),
                                    QStringLiteral("Send nothing and answer nothing."));
    const QCommandLineOption unfit(QStringLiteral("unfit-dumps"),
                                   QStringLiteral("Send settings dumps with zone code 63, SMPTE "
                                                  "mode 6 and millisecond code 0."));
    const QCommandLineOption noFix(QStringLiteral("no-fix"),
                                   QStringLiteral("The receiver has no fix: time frames count "
                                                  "from 01-06-1980 (year byte 80)."));
    const QCommandLineOption stuckBit(
        QStringLiteral("stuck-bit"),
        QStringLiteral("Hold bits of one time frame byte at 1 (or at 0 with :0), as a stuck "
                       "line of the clock would: BYTE is its position in the payload, 1..12 (6 "
                       "seconds, 7 day, 8 month, 9 year, 10 hours, 11 minutes), MASK the bits "
                       "(6:0x20: seconds 0-27 read as 32-59; 6:0x20:0: 32-59 read as 0-27)."),
        QStringLiteral("BYTE:MASK[:0|1]"));
    const QCommandLineOption stuckAfter(QStringLiteral("stuck-after"),
                                        QStringLiteral("The --stuck-bit bits stick this many "
                                                       "seconds after the first frame. Default "
                                                       "0."),
                                        QStringLiteral("SECONDS"));
    const QCommandLineOption offset(
        QStringLiteral("offset"),
        QStringLiteral("The clock's time runs SECONDS (a fraction and a sign allowed) from the "
                       "host's, and its frames leave on its own seconds: a PC off by +30.4 s "
                       "against a right clock is --offset -30.4."),
        QStringLiteral("SECONDS"));
    const QCommandLineOption jumpAfter(
        QStringLiteral("jump-after"),
        QStringLiteral("After SECONDS the clock's time moves by BY seconds (a fraction and a "
                       "sign allowed), as a clock changed by hand would (60:1.5)."),
        QStringLiteral("SECONDS:BY"));
    const QCommandLineOption stall(
        QStringLiteral("stall"),
        QStringLiteral("Hold this percentage of the time frames back MIN-MAX ms (default "
                       "30-500) before they leave, as a loaded machine would (60 or 30:30-500)."),
        QStringLiteral("PERCENT[:MIN-MAX]"));
    const QCommandLineOption stuckSetting(
        QStringLiteral("stuck-setting"),
        QStringLiteral("Keep one setting at VALUE whatever the commands (factory defaults too) "
                       "say, so that every settings dump reports VALUE, as a clock that keeps "
                       "refusing the setting would. VALUE is the number the dump carries "
                       "(relay3-second=6; time-zone=0 is UTC). NAME is one of: %1.")
            .arg(hv::clocksim::stuckSettingNames().join(QStringLiteral(", "))),
        QStringLiteral("NAME=VALUE"));
    const QCommandLineOption vanishAfter(QStringLiteral("vanish-after"),
                                         QStringLiteral("Close the line after this many "
                                                        "seconds (a new pty opens later, and "
                                                        "comN follows it)."),
                                         QStringLiteral("SECONDS"));
    const QCommandLineOption vanishFor(QStringLiteral("vanish-for"),
                                       QStringLiteral("How long the line stays away. Default 5."),
                                       QStringLiteral("SECONDS"));
    p.addOptions({com,       device,  model,       seed,       logFile,      logTime,
                  drop,      corrupt, garbage,     split,      merge,        silent,
                  unfit,     noFix,   stuckBit,    stuckAfter, stuckSetting, offset,
                  jumpAfter, stall,   vanishAfter, vanishFor});
    p.process(app);

    if (p.isSet(com) && p.isSet(device))
        fail(QStringLiteral("--com links a pseudo-terminal; it does not go with --device"));

    bool seedOk = true;
    const std::uint32_t seedValue = p.isSet(seed) ? p.value(seed).toUInt(&seedOk) : 1u;
    if (!seedOk)
        fail(QStringLiteral("--seed wants a whole number, not '%1'").arg(p.value(seed)));

    hv::clocksim::ClockSimulator sim(number(p, model, 0, hv::clocksim::kProductCodeMask, 0),
                                     seedValue);
    hv::clocksim::FaultSettings faults;
    faults.dropShare = share(p, drop);
    faults.corruptShare = share(p, corrupt);
    faults.garbageShare = share(p, garbage);
    faults.split = p.isSet(split);
    faults.mergeFrames = number(p, merge, 1, 10, 1);
    faults.silent = p.isSet(silent);
    faults.unfitDumps = p.isSet(unfit);
    faults.noFix = p.isSet(noFix);
    if (p.isSet(stuckBit)) {
        const QStringList parts = p.value(stuckBit).split(QLatin1Char(':'));
        bool byteOk = false;
        bool maskOk = false;
        const bool fits = parts.size() == 2 || parts.size() == 3;
        const int byte = fits ? parts[0].toInt(&byteOk) : 0;
        const uint mask = fits ? parts[1].toUInt(&maskOk, 0) : 0;
        const QString at = parts.size() == 3 ? parts[2] : QStringLiteral("1");
        if (!byteOk || !maskOk || byte < 1 || byte > hv::clocksim::kTimePayloadSize || mask < 1 ||
            mask > 0xFF || (at != QLatin1String("0") && at != QLatin1String("1")))
            fail(QStringLiteral("--stuck-bit wants BYTE:MASK[:0|1], a position 1..%1, bits "
                                "1..0xFF and the value they stick at (6:0x20, 11:0x08:0), not "
                                "'%2'")
                     .arg(hv::clocksim::kTimePayloadSize)
                     .arg(p.value(stuckBit)));
        faults.stuckByte = byte;
        faults.stuckMask = std::uint8_t(mask);
        faults.stuckAtOne = at == QLatin1String("1");
    }
    faults.stuckAfterSeconds = number(p, stuckAfter, 0, 864000, 0);
    if (p.isSet(jumpAfter)) {
        const QString text = p.value(jumpAfter);
        bool ok = false;
        const int after = text.section(QLatin1Char(':'), 0, 0).toInt(&ok);
        if (!ok || after < 0 || !text.contains(QLatin1Char(':')))
            fail(QStringLiteral("--jump-after wants SECONDS:BY, whole seconds from the first "
                                "frame and the move in seconds (60:1.5), not '%1'")
                     .arg(text));
        faults.jumpAfterSeconds = after;
        faults.jumpByMs = secondsMs(text.section(QLatin1Char(':'), 1), QStringLiteral("jump-after"),
                                    MostOffsetSeconds);
    }
    if (p.isSet(stall)) {
        const QString text = p.value(stall);
        const QString range = text.section(QLatin1Char(':'), 1);
        bool ok = true;
        const double percent = text.section(QLatin1Char(':'), 0, 0).toDouble(&ok);
        bool lowOk = true;
        bool highOk = true;
        const int low = range.isEmpty() ? 30 : range.section(QLatin1Char('-'), 0, 0).toInt(&lowOk);
        const int high = range.isEmpty() ? 500 : range.section(QLatin1Char('-'), 1).toInt(&highOk);
        // Below a second, so that a frame held back never leaves after the next one.
        if (!ok || !lowOk || !highOk || percent < 0 || percent > 100 || low < 0 || high < low ||
            high > 900)
            fail(QStringLiteral("--stall wants PERCENT[:MIN-MAX], a percentage 0..100 and "
                                "milliseconds 0..900 (60, 30:30-500), not '%1'")
                     .arg(text));
        faults.stallShare = percent / 100.0;
        faults.stallMinMs = low;
        faults.stallMaxMs = high;
    }
    sim.setFaults(faults);
    if (p.isSet(offset))
        sim.clock().shift(secondsMs(p.value(offset), QStringLiteral("offset"), MostOffsetSeconds));
    hv::clocksim::StuckSetting stuck;
    if (p.isSet(stuckSetting)) {
        QString why;
        if (!hv::clocksim::parseStuckSetting(p.value(stuckSetting), &stuck, &why))
            fail(QStringLiteral("--stuck-setting: %1").arg(why));
        sim.clock().setStuckSetting(stuck);
    }
    sim.setLogTimeFrames(p.isSet(logTime));
    const int vanishAfterSeconds = number(p, vanishAfter, 1, 86400, 0);
    const int vanishForSeconds = number(p, vanishFor, 0, 86400, 5);

    QString error;
    const bool opened =
        p.isSet(device) ? sim.openDevice(p.value(device), &error) : sim.openPty(&error);
    if (!opened)
        fail(error);
    if (p.isSet(com) && !sim.linkPort(number(p, com, 1, 50, 1), QString(), &error))
        fail(error);
    if (!catchSignals())
        fail(QStringLiteral("cannot catch signals"));

    std::printf("%s\n", qPrintable(sim.devicePath()));
    std::fflush(stdout);

    QFile log;
    if (p.isSet(logFile)) {
        log.setFileName(p.value(logFile));
        if (!log.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
            fail(QStringLiteral("%1: %2").arg(log.fileName(), log.errorString()));
    }
    QObject::connect(
        &sim, &hv::clocksim::ClockSimulator::logLine, &app, [&log](const QString &line) {
            const QByteArray text =
                (QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss.zzz ")) + line +
                 QLatin1Char('\n'))
                    .toLocal8Bit();
            std::fputs(text.constData(), stdout);
            std::fflush(stdout);
            if (log.isOpen()) {
                log.write(text);
                log.flush();
            }
        });
    QObject::connect(&sim, &hv::clocksim::ClockSimulator::lineBack, &app, [](const QString &path) {
        std::printf("device %s\n", qPrintable(path));
        std::fflush(stdout);
    });

    QSocketNotifier signalNotifier{qintptr(g_signalPipe[0]), QSocketNotifier::Read};
    QObject::connect(&signalNotifier, &QSocketNotifier::activated, &app, [&sim] {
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

    sim.logLine(
        QStringLiteral("product %1, seed %2, line %3%4")
            .arg(sim.clock().model())
            .arg(seedValue)
            .arg(sim.devicePath(), sim.portEntry().isEmpty()
                                       ? QString()
                                       : QStringLiteral(", linked from %1").arg(sim.portEntry())));
    if (!stuck.name.isEmpty())
        sim.logLine(QStringLiteral("%1 stays %2 whatever the commands say")
                        .arg(stuck.name)
                        .arg(stuck.value));
    for (const QString &recovered : sim.portRecovered())
        sim.logLine(recovered);
    if (vanishAfterSeconds > 0) {
        QTimer::singleShot(vanishAfterSeconds * 1000, &sim,
                           [&sim, vanishForSeconds] { sim.disappearFor(vanishForSeconds * 1000); });
    }
    sim.start();
    return app.exec();
}
