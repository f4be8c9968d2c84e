// SPDX-License-Identifier: MIT
#include "commandline.h"

#include "common/buildinfo.h"

#include <cstdio>
#include <string>

namespace {

const char *const Program = "horavane3";

// The options QGuiApplication, QApplication and the X11 platform take from the command line, so
// that they still reach Qt; those marked take the next argument (or "=value") as their value.
struct QtOption
{
    const char *name;
    bool takesValue;
};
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
    if (arg.size() < 2 || arg[0] != '-')
        return 0;
    // Qt reads "--style" as "-style".
    const std::string bare = arg.substr(arg[1] == '-' ? 2 : 1);
    for (const QtOption &o : QtOptions) {
        if (bare == o.name)
            return o.takesValue ? 2 : 1;
        if (o.takesValue && bare.rfind(std::string(o.name) + "=", 0) == 0)
            return 1;
    }
    return 0;
}

void printHelp()
{
    std::printf(
        "Usage: %s [OPTION]\n"
        "Control panel for a GNSS-disciplined master clock on a 9600-baud serial line.\n"
        "Without options it opens the panel on the serial port chosen last time.\n"
        "\n"
        "  -h, --help     show this help and exit\n"
        "  -v, --version  show the version and exit\n"
        "\n"
        "Qt's own options, such as -platform, -display or -reverse, are passed on to Qt;\n"
        "-style is accepted but has no effect: the panel always draws in its own style.\n"
        "Any other option or argument is refused (exit status 2).\n"
        "Preferences and port links live under $XDG_CONFIG_HOME/HV7PANEL (else ~/.config).\n"
        "See the manual page horavane3(1).\n",
        Program);
}

} // namespace

std::optional<int> answerCommandLine(int argc, const char *const *argv)
{
    bool help = false;
    bool version = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (const int length = qtOptionLength(arg)) {
            i += length - 1;
            continue;
        }
        if (arg == "-h" || arg == "--help") {
            help = true;
        } else if (arg == "-v" || arg == "--version") {
            version = true;
        } else {
            const bool option = arg.size() > 1 && arg[0] == '-';
            std::fprintf(stderr, "%s: %s '%s'; see %s --help\n", Program,
                         option ? "unknown option" : "unexpected argument", arg.c_str(), Program);
            return 2;
        }
    }
    if (help) {
        printHelp();
        return 0;
    }
    if (version) {
        std::printf("%s %s\n", Program, hv::build::Version);
        return 0;
    }
    return std::nullopt;
}
