// SPDX-License-Identifier: MIT
#include "commandline.h"

#include "common/buildinfo.h"
#include "common/echoed.h"
#include "pctime/chronyfeed.h"
#include "prefs/preferences.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

namespace {

// Turns the command line into a StartRequest, or ends the run with exit code 0 after the help or
// version text and 2 after a refusal. One pass over the arguments steps over Qt's options, refuses
// a repeat among the rest and checks each value as it is met. Only after that pass are help and
// version answered and the options checked against each other. Options and their separate values
// are consumed together, because the helpers report or move the loop's position. The caller's
// request is written last, so a run that ends here leaves it untouched.
const char *const Program = "horavane3";

// The options QGuiApplication, QApplication and the X11 platform take from the command line, so
// that they still reach Qt; those marked take the next argument (or "=value") as their value.
struct QtOption
{
    // Without its dashes, since qtOptionLength() strips one or two before comparing.
    const char *name;
    // Must match what Qt does: marked false, a value such as the one in "-geometry 800x600" would
    // be refused as an unexpected argument; marked true on a plain switch, the next option would
    // be swallowed unseen.
    bool takesValue;
};
// An option absent from this table is refused as unknown and ends the run. The order is free,
// because names are compared whole.
constexpr QtOption QtOptions[] = {
    {"platform", true},
    {"platformpluginpath", true},
    {"platformtheme", true},
    {"plugin", true},
    {"qwindowgeometry", true},
    {"geometry", true},
    {"qwindowtitle", true},
    {"title", true},
    {"qwindowicon", true},
    {"icon", true},
    {"session", true},
    {"display", true},
    {"name", true},
    {"visual", true},
    {"ncols", true},
    {"cmap", true},
    {"style", true},
    {"stylesheet", true},
    {"reverse", false},
    {"widgetcount", false},
    {"nograb", false},
    {"dograb", false},
    {"sync", false},
    {"testability", false},
};

// How many arguments a Qt option at argv[i] takes up (itself and its value), 0 when it is none.
int qtOptionLength(const std::string &arg)
{
    // Also guards the look at arg[1] below.
    if (arg.size() < 2 || arg[0] != '-')
        return 0;
    // Qt reads "--style" as "-style".
    const std::string bare = arg.substr(arg[1] == '-' ? 2 : 1);
    for (const QtOption &o : QtOptions) {
        if (bare == o.name)
            return o.takesValue ? 2 : 1;
        // The "=" is part of the prefix, so "-platformtheme=x" is not taken for "platform". A
        // switch with a value, such as "-reverse=1", matches nothing here and is refused later.
        if (o.takesValue && bare.rfind(std::string(o.name) + "=", 0) == 0)
            return 1;
    }
    return 0;
}

// The text is a printf format whose one argument is the program name, so a literal percent sign in
// it must be doubled. Its ranges are typed by hand and have to follow the checks in
// answerCommandLine().
void printHelp()
{
    std::printf(
        "Usage: %s [OPTION]\n"
        "Control panel for a GNSS-disciplined master clock on a 9600-baud serial line.\n"
        "Without options it opens the panel on the serial port chosen last time.\n"
        "\n"
        "  -h, --help     show this help and exit\n"
        "  -v, --version  show the version and exit\n"
        "  --profile NAME the clock's own profile: its preferences, log and lock, so\n"
        "                 that each clock on this PC keeps its own port and settings\n"
        "                 (letters, digits, '-', '_' and '.'); without it, the default\n"
        "                 profile; one panel per profile\n"
        "  --port N       open Com N (1 to 50), stored as the profile's port once it\n"
        "                 opens (default: the port the profile used last; the feed\n"
        "                 stores nothing)\n"
        "  --wall         open the wall view too: the clock's time, date and state,\n"
        "                 full screen, large enough to read across a room (Escape\n"
        "                 leaves it for the panel, F11 switches full screen)\n"
        "  --feed-chrony  run without a window: feed the clock's time to chrony's SOCK\n"
        "                 reference clock; stops on SIGTERM or SIGINT\n"
        "  --socket PATH  with --feed-chrony: chrony's socket (default: the path stored in\n"
        "                 the PC Clock window, else /run/chrony.horavane3.sock); one feed\n"
        "                 per socket\n"
        "  --metrics PATH with --feed-chrony: keep a Prometheus text file there (for\n"
        "                 node_exporter's textfile collector), renewed every 10 s and on\n"
        "                 each change of state\n"
        "  --line-delay MS\n"
        "                 with --feed-chrony: the line's delay in milliseconds, -1000 to\n"
        "                 1000 (default: the one stored in the PC Clock window)\n"
        "  --verbose      with --feed-chrony: standard error gets the wire too, each\n"
        "                 frame in hex with its meaning, and the frame counts\n"
        "\n"
        "Qt's own options, such as -platform, -display or -reverse, are passed on to Qt;\n"
        "-style is accepted but has no effect: the panel always draws in its own style.\n"
        "Any other option or argument is refused (exit status 2).\n"
        "Preferences and port links live in $XDG_CONFIG_HOME/HV7PANEL (else ~/.config):\n"
        "HV7PANEL.conf, HV7PANEL-NAME.conf for --profile NAME, and ports/comN for all.\n"
        "The event log is $XDG_STATE_HOME/horavane3/events.log (else ~/.local/state),\n"
        "events-NAME.log for --profile NAME.\n"
        "See the manual page horavane3(1).\n",
        Program);
}

// "--name value" or "--name=value": the value, moving `i` past it; none when `arg` is not
// the option. A missing value is an empty string.
std::optional<std::string> optionValue(const std::string &name, int argc, const char *const *argv,
                                       int &i)
{
    const std::string arg = argv[i];
    // The next argument is taken whatever it looks like: "--port --wall" gives "--wall" as the
    // port, which the number check then refuses. With nothing left, `i` becomes argc and the
    // caller's loop ends.
    if (arg == name)
        return ++i < argc ? std::string(argv[i]) : std::string();
    if (arg.rfind(name + "=", 0) == 0)
        return arg.substr(name.size() + 1);
    // `i` is unchanged here, so the caller can try one option name after another on the same
    // argument.
    return std::nullopt;
}

// An argument as a message repeats it: escaped and cut, so a line stays one line.
std::string shown(const std::string &arg)
{
    return hv::echoed(QString::fromLocal8Bit(arg.c_str())).toLocal8Bit().toStdString();
}

// Returns the exit code for a refusal, so that a caller can report and leave in one statement.
int badValue(const char *option, const std::string &value, const char *wanted)
{
    std::fprintf(stderr, "%s: %s '%s' is not %s; see %s --help\n", Program, option,
                 shown(value).c_str(), wanted, Program);
    return 2;
}

// "--port=3" and "--port 3" are one option, "--port".
std::string optionName(const std::string &arg)
{
    // Without "=", find() gives npos and substr() keeps the whole argument.
    return arg.substr(0, arg.find('='));
}

} // namespace

std::optional<int> answerCommandLine(int argc, const char *const *argv, StartRequest *result)
{
    bool help = false;
    bool version = false;
    StartRequest request;
    // Names met so far, without their values. "-h" and "--help" count as two names and may stand
    // together.
    std::set<std::string> given;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Tried before the check for repeats, so Qt's options may be repeated. "-platform xcb" has
        // length 2 and moves `i` one further here, past "xcb"; if the value is missing, `i`
        // reaches argc and the loop ends.
        if (const int length = qtOptionLength(arg)) {
            i += length - 1;
            continue;
        }
        // Which of two values was meant cannot be guessed: a unit's options and an .env file's
        // could both name a port.
        if (arg.size() > 1 && arg[0] == '-' && !given.insert(optionName(arg)).second) {
            std::fprintf(stderr, "%s: %s is given twice; give it once; see %s --help\n", Program,
                         shown(optionName(arg)).c_str(), Program);
            return 2;
        }
        if (arg == "-h" || arg == "--help") {
            help = true;
        } else if (arg == "-v" || arg == "--version") {
            version = true;
        } else if (arg == "--feed-chrony") {
            // Only noted here: whether the other options suit the feed is decided after the loop,
            // so their order does not matter.
            request.feedChrony = true;
        } else if (const auto profile = optionValue("--profile", argc, argv, i)) {
            // An empty value still enters this branch, since the optional holds a string; that is
            // how "--profile=" gets its own message.
            const QString name = QString::fromLocal8Bit(profile->c_str());
            const QString why = hv::Profile::refusal(name);
            if (profile->empty() || !why.isEmpty()) {
                std::fprintf(stderr, "%s: --profile: %s; see %s --help\n", Program,
                             profile->empty() ? "a profile name is needed"
                                              : why.toLocal8Bit().constData(),
                             Program);
                return 2;
            }
            // Dereferenced without a check: refusal() and named() must agree on which names are
            // acceptable.
            request.profile = *hv::Profile::named(name);
        } else if (const auto port = optionValue("--port", argc, argv, i)) {
            char *end = nullptr;
            const long n = std::strtol(port->c_str(), &end, 10);
            // The empty test is needed because strtol() leaves `end` at the terminator for "" as
            // well. "7x" stops at the "x" and is refused; a number too large for long is clamped
            // to its limit and fails the range.
            if (port->empty() || *end != '\0' || n < 1 || n > 50)
                return badValue("--port", *port, "a port number from 1 to 50");
            request.port = static_cast<int>(n);
        } else if (const auto socket = optionValue("--socket", argc, argv, i)) {
            if (socket->empty())
                return badValue("--socket", *socket, "a socket path");
            const QString why =
                hv::pctime::socketPathProblem(QString::fromLocal8Bit(socket->c_str()));
            if (!why.isEmpty()) {
                std::fprintf(stderr, "%s: --socket: %s; see %s --help\n", Program,
                             why.toLocal8Bit().constData(), Program);
                return 2;
            }
            // The argument's own bytes are kept; the QString above serves the check alone.
            request.socket = *socket;
        } else if (const auto metrics = optionValue("--metrics", argc, argv, i)) {
            if (metrics->empty())
                return badValue("--metrics", *metrics, "a file path");
            request.metrics = *metrics;
        } else if (const auto delay = optionValue("--line-delay", argc, argv, i)) {
            char *end = nullptr;
            const double ms = std::strtod(delay->c_str(), &end);
            // strtod() also reads "nan" and "inf". NaN compares false with any limit, so the range
            // test alone would let it through.
            if (delay->empty() || *end != '\0' || !std::isfinite(ms) ||
                std::abs(ms) > hv::prefs::LongestLineDelayMs)
                return badValue("--line-delay", *delay,
                                "a number of milliseconds from -1000 to 1000");
            request.lineDelayMs = ms;
        } else if (arg == "--verbose") {
            request.verbose = true;
        } else if (arg == "--wall") {
            request.wall = true;
        } else {
            // A lone "-" counts as an argument, not an option, as in the check for repeats.
            const bool option = arg.size() > 1 && arg[0] == '-';
            std::fprintf(stderr, "%s: %s '%s'; see %s --help\n", Program,
                         option ? "unknown option" : "unexpected argument", shown(arg).c_str(),
                         Program);
            return 2;
        }
    }
    // Help wins over version, and both come before the checks on combinations: "--verbose --help"
    // prints the help. A bad argument anywhere has already ended the run with 2.
    if (help) {
        printHelp();
        return 0;
    }
    if (version) {
        std::printf("%s %s\n", Program, hv::build::Version);
        return 0;
    }
    // The optionals are tested for being given, not for their value, so "--line-delay 0" without
    // the feed is refused too. --port and --profile are missing here because they serve window and
    // feed alike.
    if (!request.feedChrony &&
        (request.socket || request.metrics || request.lineDelayMs || request.verbose)) {
        std::fprintf(stderr,
                     "%s: --socket, --metrics, --line-delay and --verbose go with --feed-chrony; "
                     "see %s --help\n",
                     Program, Program);
        return 2;
    }
    if (request.feedChrony && request.wall) {
        std::fprintf(stderr,
                     "%s: --wall opens the window's wall view; the feed has no window; see %s "
                     "--help\n",
                     Program, Program);
        return 2;
    }
    // Null is allowed, for a caller that wants only the exit code.
    if (result)
        *result = request;
    return std::nullopt;
}
