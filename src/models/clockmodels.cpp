// SPDX-License-Identifier: MIT
#include "clockmodels.h"

namespace hv::models {

namespace {

// Adding a model is adding its row.
constexpr ClockModel Models[] = {
    {0, "VR-730", Extras::Offsets, true},
    {1, "VR-610", Extras::StepsAndPolarity, false},
    {3, "VR-760", Extras::Offsets, false},
};

constexpr ClockModel Unknown{-1, "", Extras::None, false};

} // namespace

// Searches the rows in order and returns a reference to a constant that lives as long as the
// program. Code 2 matches no row, so the caller gets Unknown, whose code reads -1, not 2.
const ClockModel &clockModel(int productCode)
{
    for (const ClockModel &m : Models)
        if (m.code == productCode)
            return m;
    return Unknown;
}

bool satellitesJudged(std::optional<int> productCode)
{
    // The optional is tested first, since dereferencing an empty one is undefined.
    return productCode && clockModel(*productCode).gnss;
}

QString modelCaption(int productCode)
{
    return QLatin1String(clockModel(productCode).name) + QStringLiteral(" Horavane");
}

} // namespace hv::models
