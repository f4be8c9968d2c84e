// SPDX-License-Identifier: MIT
#pragma once

#include "commandline.h"

// The clock's time fed to chrony without a window: for a machine without a desktop session
// (a service). Opens the port, feeds chrony one sample per confirmed frame, writes one line to
// standard error per change of state (a silent clock and its return included; with --verbose
// every line of its event log, the wire too), keeps those lines and the frame counts in the
// profile's log file, reopens a lost port when it returns, keeps a metrics file when asked, and
// ends on SIGTERM or SIGINT with status 0. Status 1 when the port cannot be opened at the start, or
// when another feed already feeds the socket.
int runHeadlessFeed(int &argc, char **argv, const StartRequest &request);
