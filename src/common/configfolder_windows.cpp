// SPDX-License-Identifier: MIT
#include "configfolder.h"

#include <QStandardPaths>

namespace hv {

QString userConfigFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/HV7PANEL");
}

} // namespace hv
