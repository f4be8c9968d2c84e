// SPDX-License-Identifier: MIT
#include "typednumber.h"

#include <QLocale>
#include <QString>

#include <cmath>
#include <limits>

namespace hv {

namespace {

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

} // namespace

double leadingNumber(QStringView text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && (text[i] == u' ' || text[i] == u'\t'))
        ++i;

    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }

    QString whole;
    QString fraction;
    bool seenPoint = false;
    for (; i < n; ++i) {
        const QChar c = text[i];
        if (isAsciiDigit(c))
            (seenPoint ? fraction : whole).append(c);
        else if (c == u'.' && !seenPoint)
            seenPoint = true;
        else
            break;
    }
    if (whole.isEmpty() && fraction.isEmpty())
        return 0.0;

    // Spelled out in the C locale's own form, so the user's locale never changes a typed value.
    QString canonical = whole.isEmpty() ? QStringLiteral("0") : whole;
    if (!fraction.isEmpty())
        canonical += u'.' + fraction;
    bool ok = false;
    double value = QLocale::c().toDouble(canonical, &ok);
    if (!ok)
        value = std::numeric_limits<double>::infinity(); // only a number too large for a double
    return negative ? -value : value;
}

double roundHalfEven(double value)
{
    if (!std::isfinite(value))
        return value;
    const double below = std::floor(value);
    const double rest = value - below;
    if (rest < 0.5)
        return below;
    if (rest > 0.5)
        return below + 1.0;
    return std::fmod(below, 2.0) == 0.0 ? below : below + 1.0;
}

std::optional<int> typedByte(QStringView field)
{
    const double rounded = roundHalfEven(leadingNumber(field));
    if (!(rounded >= 0.0 && rounded <= 255.0)) // also refuses NaN
        return std::nullopt;
    return static_cast<int>(rounded);
}

} // namespace hv
