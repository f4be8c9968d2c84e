// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

namespace hv::panel {

// A tool tip that shows `text` as it stands. Qt takes a tool tip that looks like markup for rich
// text, and texts from outside the panel (file, port and process names, paths, the time service's
// words) can look like markup: such a text is escaped into rich text that shows it literally,
// keeping its line breaks. Any other text is returned unchanged.
QString plainToolTip(const QString &text);

} // namespace hv::panel
