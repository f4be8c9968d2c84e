// SPDX-License-Identifier: MIT
#pragma once

#include <QStringView>

#include <optional>

namespace hv {

// The number a typed text begins with: blanks and tabs are skipped, then an optional sign,
// digits and one decimal point up to the first character that cannot continue a number.
// No leading number gives 0.
double leadingNumber(QStringView text);

// Nearest whole number, an exact half going to the even neighbour ('.5' -> 0, '1.5' -> 2).
double roundHalfEven(double value);

// The byte a typed field stands for: leadingNumber, rounded half to even; nullopt outside 0-255.
std::optional<int> typedByte(QStringView field);

} // namespace hv
