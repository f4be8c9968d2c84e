// SPDX-License-Identifier: MIT
#include "panel/warnings.h"

#include <QMessageBox>

namespace hv::panel {

void MessageBoxWarnings::warn(const QString &text)
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Horavane 3"), text, QMessageBox::Ok,
                    m_parent);
    box.exec();
}

} // namespace hv::panel
