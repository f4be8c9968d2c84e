// SPDX-License-Identifier: MIT
#include "models.h"

#include "protocol.h"

#include <QStringList>

#include <cstddef>
#include <iterator>

namespace hv::clocksim {

namespace {

// The one place that says which model has what; everything that branches on the model reads it.
// clang-format off
constexpr ModelTraits kModels[] = {
    // code  name      codes 10 and 11        sync polarity  GNSS receiver
    {0,      "VR-730", OffsetCodes::Offsets,  false,         true},
    {1,      "VR-610", OffsetCodes::Steps,    true,          false},
    {3,      "VR-760", OffsetCodes::Offsets,  false,         false},
};
// clang-format on

constexpr bool inProductCodeOrder()
{
    for (std::size_t i = 0; i < std::size(kModels); ++i) {
        if (kModels[i].productCode < 0 || kModels[i].productCode > kProductCodeMask)
            return false;
        if (i > 0 && kModels[i].productCode <= kModels[i - 1].productCode)
            return false;
    }
    return true;
}
static_assert(inProductCodeOrder(), "product codes are 0..7, each once, in rising order");

} // namespace

const ModelTraits &modelTraits(int productCode)
{
    for (const ModelTraits &m : kModels) {
        if (m.productCode == productCode)
            return m;
    }
    static const ModelTraits unknown{};
    return unknown;
}

QString modelList()
{
    QStringList parts;
    for (const ModelTraits &m : kModels) {
        parts << QStringLiteral("%1 %2%3")
                     .arg(m.productCode)
                     .arg(QLatin1String(m.name),
                          m.gnssReceiver ? QStringLiteral(" with GNSS receiver") : QString());
    }
    return parts.join(QStringLiteral(", "));
}

} // namespace hv::clocksim
