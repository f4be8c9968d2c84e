// SPDX-License-Identifier: MIT
#pragma once

#include "clockcore.h"
#include "faultinjector.h"

#include <QString>

#include <cstdint>
#include <optional>

class QCommandLineParser;

namespace hv::clocksim {

// What a run of the simulator is asked to be, read from its command line and checked.
struct SimOptions
{
    // The line: a pseudo-terminal, or this serial port when given (a null-modem bench test).
    std::optional<QString> device;
    // <config>/HV7PANEL/ports/comN made a link to the pseudo-terminal; none: no link.
    std::optional<int> com;
    int model = 0;                  // the product code, 0..kProductCodeMask
    std::uint32_t seed = 1;         // of the random generator behind faults and the satellite count
    std::optional<QString> logFile; // the log goes there as well as to standard output
    bool logTimeFrames = false;
    FaultSettings faults;
    qint64 offsetMs = 0; // the clock's time against the host's
    std::optional<StuckSetting> stuckSetting;
    int vanishAfterSeconds = 0; // the line closes this long after the start; 0: never
    int vanishForSeconds = 5;   // and stays away this long
};

// Gives `parser` the program's description and every option with its help text, --help and
// --version among them.
void declareOptions(QCommandLineParser &parser);

// The options `parser` has read, checked: values out of range, malformed or going against
// each other leave them unread, with the first such problem in `error` as the program says it
// ("--model wants a whole number 0..7, not '8'").
std::optional<SimOptions> readOptions(const QCommandLineParser &parser, QString *error = nullptr);

} // namespace hv::clocksim
