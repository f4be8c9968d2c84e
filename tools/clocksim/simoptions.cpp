// SPDX-License-Identifier: MIT
#include "simoptions.h"

#include "models.h"
#include "protocol.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>

namespace hv::clocksim {

namespace {

// Ten years either way: far enough for a stale PC, short of overflowing a clock's date.
constexpr double MostOffsetSeconds = 10 * 366 * 86400.0;

// Reads options by name and keeps the first problem found: what the program refuses first is
// what it says.
class OptionReader
{
public:
    explicit OptionReader(const QCommandLineParser &parser)
        : m_parser(parser)
    {}

    bool isSet(const QString &name) const { return m_parser.isSet(name); }
    QString value(const QString &name) const { return m_parser.value(name); }

    void refuse(const QString &why)
    {
        if (m_error.isEmpty())
            m_error = why;
    }
    const QString &error() const { return m_error; }

    // A percentage 0..100, as a fraction; 0 when not given.
    double share(const QString &name)
    {
        if (!isSet(name))
            return 0.0;
        bool ok = false;
        const double percent = value(name).toDouble(&ok);
        if (!ok || percent < 0.0 || percent > 100.0)
            refuse(
                QStringLiteral("--%1 wants a percentage 0..100, not '%2'").arg(name, value(name)));
        return percent / 100.0;
    }

    int number(const QString &name, int low, int high, int fallback)
    {
        if (!isSet(name))
            return fallback;
        bool ok = false;
        const int v = value(name).toInt(&ok);
        if (!ok || v < low || v > high)
            refuse(QStringLiteral("--%1 wants a whole number %2..%3, not '%4'")
                       .arg(name)
                       .arg(low)
                       .arg(high)
                       .arg(value(name)));
        return v;
    }

    // Seconds with a fraction and a sign, within +-`most`, as milliseconds.
    qint64 secondsMs(const QString &text, const QString &name, double most)
    {
        bool ok = false;
        const double s = text.toDouble(&ok);
        if (!ok || s < -most || s > most)
            refuse(QStringLiteral("--%1 wants seconds within +-%2, a fraction and a sign allowed "
                                  "(-30.4), not '%3'")
                       .arg(name)
                       .arg(most, 0, 'f', 0)
                       .arg(text));
        return qint64(s * 1000.0 + (s < 0 ? -0.5 : 0.5));
    }

private:
    const QCommandLineParser &m_parser;
    QString m_error;
};

// "BYTE:MASK[:0|1]" into the faults' stuck bits.
void readStuckBit(OptionReader &r, FaultSettings &faults)
{
    const QString text = r.value(QStringLiteral("stuck-bit"));
    const QStringList parts = text.split(QLatin1Char(':'));
    bool byteOk = false;
    bool maskOk = false;
    const bool fits = parts.size() == 2 || parts.size() == 3;
    const int byte = fits ? parts[0].toInt(&byteOk) : 0;
    const uint mask = fits ? parts[1].toUInt(&maskOk, 0) : 0;
    const QString at = parts.size() == 3 ? parts[2] : QStringLiteral("1");
    if (!byteOk || !maskOk || byte < 1 || byte > kTimePayloadSize || mask < 1 || mask > 0xFF ||
        (at != QLatin1String("0") && at != QLatin1String("1")))
        r.refuse(QStringLiteral("--stuck-bit wants BYTE:MASK[:0|1], a position 1..%1, bits "
                                "1..0xFF and the value they stick at (6:0x20, 11:0x08:0), not "
                                "'%2'")
                     .arg(kTimePayloadSize)
                     .arg(text));
    faults.stuckByte = byte;
    faults.stuckMask = std::uint8_t(mask);
    faults.stuckAtOne = at == QLatin1String("1");
}

// "SECONDS:BY" into the faults' jump.
void readJump(OptionReader &r, FaultSettings &faults)
{
    const QString text = r.value(QStringLiteral("jump-after"));
    bool ok = false;
    const int after = text.section(QLatin1Char(':'), 0, 0).toInt(&ok);
    if (!ok || after < 0 || !text.contains(QLatin1Char(':')))
        r.refuse(QStringLiteral("--jump-after wants SECONDS:BY, whole seconds from the first "
                                "frame and the move in seconds (60:1.5), not '%1'")
                     .arg(text));
    faults.jumpAfterSeconds = after;
    faults.jumpByMs = r.secondsMs(text.section(QLatin1Char(':'), 1), QStringLiteral("jump-after"),
                                  MostOffsetSeconds);
}

// "PERCENT[:MIN-MAX]" into the faults' stall.
void readStall(OptionReader &r, FaultSettings &faults)
{
    const QString text = r.value(QStringLiteral("stall"));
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
        r.refuse(QStringLiteral("--stall wants PERCENT[:MIN-MAX], a percentage 0..100 and "
                                "milliseconds 0..900 (60, 30:30-500), not '%1'")
                     .arg(text));
    faults.stallShare = percent / 100.0;
    faults.stallMinMs = low;
    faults.stallMaxMs = high;
}

} // namespace

void declareOptions(QCommandLineParser &p)
{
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
                                       .arg(kProductCodeMask)
                                       .arg(modelList()),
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
            .arg(stuckSettingNames().join(QStringLiteral(", "))),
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
}

std::optional<SimOptions> readOptions(const QCommandLineParser &parser, QString *error)
{
    OptionReader r(parser);
    SimOptions o;
    const bool linked = r.isSet(QStringLiteral("com"));
    if (linked && r.isSet(QStringLiteral("device")))
        r.refuse(QStringLiteral("--com links a pseudo-terminal; it does not go with --device"));
    if (r.isSet(QStringLiteral("device")))
        o.device = r.value(QStringLiteral("device"));

    if (r.isSet(QStringLiteral("seed"))) {
        bool ok = false;
        o.seed = r.value(QStringLiteral("seed")).toUInt(&ok);
        if (!ok)
            r.refuse(QStringLiteral("--seed wants a whole number, not '%1'")
                         .arg(r.value(QStringLiteral("seed"))));
    }
    o.model = r.number(QStringLiteral("model"), 0, kProductCodeMask, 0);
    if (r.isSet(QStringLiteral("log")))
        o.logFile = r.value(QStringLiteral("log"));
    o.logTimeFrames = r.isSet(QStringLiteral("log-time-frames"));

    FaultSettings &faults = o.faults;
    faults.dropShare = r.share(QStringLiteral("drop"));
    faults.corruptShare = r.share(QStringLiteral("corrupt"));
    faults.garbageShare = r.share(QStringLiteral("garbage"));
    faults.split = r.isSet(QStringLiteral("split"));
    faults.mergeFrames = r.number(QStringLiteral("merge"), 1, 10, 1);
    faults.silent = r.isSet(QStringLiteral("silent"));
    faults.unfitDumps = r.isSet(QStringLiteral("unfit-dumps"));
    faults.noFix = r.isSet(QStringLiteral("no-fix"));
    if (r.isSet(QStringLiteral("stuck-bit")))
        readStuckBit(r, faults);
    faults.stuckAfterSeconds = r.number(QStringLiteral("stuck-after"), 0, 864000, 0);
    if (r.isSet(QStringLiteral("jump-after")))
        readJump(r, faults);
    if (r.isSet(QStringLiteral("stall")))
        readStall(r, faults);

    if (r.isSet(QStringLiteral("offset")))
        o.offsetMs = r.secondsMs(r.value(QStringLiteral("offset")), QStringLiteral("offset"),
                                 MostOffsetSeconds);
    if (r.isSet(QStringLiteral("stuck-setting"))) {
        StuckSetting stuck;
        QString why;
        if (parseStuckSetting(r.value(QStringLiteral("stuck-setting")), &stuck, &why))
            o.stuckSetting = stuck;
        else
            r.refuse(QStringLiteral("--stuck-setting: %1").arg(why));
    }
    o.vanishAfterSeconds = r.number(QStringLiteral("vanish-after"), 1, 86400, 0);
    o.vanishForSeconds = r.number(QStringLiteral("vanish-for"), 0, 86400, 5);
    // Checked last: any other option's fault is said before this one's.
    if (linked)
        o.com = r.number(QStringLiteral("com"), 1, 50, 1);

    if (!r.error().isEmpty()) {
        if (error)
            *error = r.error();
        return std::nullopt;
    }
    return o;
}

} // namespace hv::clocksim
