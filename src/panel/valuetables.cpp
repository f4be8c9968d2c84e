// SPDX-License-Identifier: MIT
#include "panel/valuetables.h"

namespace hv::panel {

QStringList timeModeRows()
{
    return {QStringLiteral("GNSS Time Mode:"), QStringLiteral("GPS"),
            QStringLiteral("UTC (GPS)"),       QStringLiteral("UTC (GLONASS)"),
            QStringLiteral("UTC (BeiDou)"),    QStringLiteral("UTC (Galileo)")};
}

} // namespace hv::panel
