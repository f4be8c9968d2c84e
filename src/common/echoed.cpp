// SPDX-License-Identifier: MIT
#include "echoed.h"

#include <QList>

namespace hv {

namespace {

// Characters that move the cursor, ring, erase or reorder what follows them.
bool hidden(char32_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029 ||
           (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x200E ||
           c == 0x200F || c == 0x061C;
}

QString escape(char32_t c)
{
    switch (c) {
    case U'\n':
        return QStringLiteral("\\n");
    case U'\r':
        return QStringLiteral("\\r");
    case U'\t':
        return QStringLiteral("\\t");
    default:
        break;
    }
    const QString hex = QString::number(uint(c), 16).toUpper();
    if (c < 0x100)
        return QStringLiteral("\\x") + hex.rightJustified(2, QLatin1Char('0'));
    return QStringLiteral("\\u{") + hex.rightJustified(4, QLatin1Char('0')) + QLatin1Char('}');
}

} // namespace

QString echoed(const QString &value, int longest)
{
    const QList<uint> points = value.toUcs4();
    QString shown;
    int count = 0;
    for (const uint point : points) {
        if (count == longest) {
            shown += QStringLiteral("\u2026 (%1 characters)").arg(points.size());
            break;
        }
        const auto c = char32_t(point);
        if (hidden(c))
            shown += escape(c);
        else
            shown += QString::fromUcs4(&c, 1);
        ++count;
    }
    return shown;
}

} // namespace hv
