// SPDX-License-Identifier: MIT
#include "logfolder.h"

#include <QDir>
#include <QStandardPaths>

namespace hv::eventlog {

QString stateFolder()
{
    // %LOCALAPPDATA% stays on this machine (never roams with the profile), as a log should.
    QString local = qEnvironmentVariable("LOCALAPPDATA");
    if (local.isEmpty() || QDir::isRelativePath(local))
        local = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return QDir::cleanPath(local) + QStringLiteral("/horavane3");
}

} // namespace hv::eventlog
