// SPDX-License-Identifier: MIT
#include "logfolder.h"

#include <QDir>

namespace hv::eventlog {

QString stateFolder()
{
    // The XDG rule: a relative (or empty) XDG_STATE_HOME is ignored, not taken from the
    // current folder.
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (state.isEmpty() || QDir::isRelativePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return QDir::cleanPath(state) + QStringLiteral("/horavane3");
}

} // namespace hv::eventlog
