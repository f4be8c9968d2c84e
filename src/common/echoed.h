// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

namespace hv {

// The longest value a message repeats whole; past it the value is cut and its length said.
constexpr int LongestEchoed = 80;

// A value from outside (a stored preference, an option, a path) as a message repeats it:
// control characters and the marks that reorder text written as escapes ("\n", "\x1B",
// "\u{202E}"), so a line in a journal or a terminal stays one line and shows what is there; and
// cut at LongestEchoed characters, "…" and the length after it.
QString echoed(const QString &value, int longest = LongestEchoed);

} // namespace hv
