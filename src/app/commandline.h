// SPDX-License-Identifier: MIT
#pragma once

#include "common/profile.h"

#include <optional>
#include <string>

// What the command line asks to start. "[--profile NAME] [--port N] [--wall]": the window on a
// profile and a port, with the wall view open or not; with "--feed-chrony [--socket PATH]
// [--metrics PATH] [--line-delay MS] [--verbose]" the headless feed instead of the window.
struct StartRequest
{
    bool feedChrony = false;            // the headless feed, not the window
    hv::Profile profile;                // whose preferences (and log and lock)
    std::optional<int> port;            // Com1 to Com50; none: the stored port
    std::optional<std::string> socket;  // none: the stored path
    std::optional<std::string> metrics; // a Prometheus text file to keep; none: no metrics
    std::optional<double> lineDelayMs;  // none: the stored line delay
    bool verbose = false;               // standard error gets the wire too
    bool wall = false;                  // the window opens with its wall view, full screen
};

// The program's own options, read before anything else happens: "--help" and "--version" answer
// and end the run without a window, a port or the preferences; anything unknown ends it with a
// one-line message. Qt's own options (-platform, -display, ...) are left for Qt; -style too,
// though the panel sets its own style after Qt has read it.
// Returns the exit code when the run ends here, nothing when the panel should open.
// With `result`, the window's options and the feed's are read into it.
std::optional<int> answerCommandLine(int argc, const char *const *argv,
                                     StartRequest *result = nullptr);
