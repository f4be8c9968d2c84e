// SPDX-License-Identifier: MIT
#include "panel/plaintext.h"

#include <QTextDocument>

namespace hv::panel {

QString plainToolTip(const QString &text)
{
    if (!Qt::mightBeRichText(text))
        return text;
    // Pre-wrap keeps line breaks and runs of spaces, which rich text would otherwise fold into one
    // space.
    return QStringLiteral("<p style='white-space:pre-wrap'>") + text.toHtmlEscaped() +
           QStringLiteral("</p>");
}

} // namespace hv::panel
