// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

namespace hv::clocksim {

// What codes 10 and 11 do on a model.
enum class OffsetCodes {
    None,    // nothing: the clock ignores them
    Offsets, // second offset (code 10) and millisecond offset (code 11), kept in the settings
    Steps,   // step the clock by 5 ms (code 10) or one hour (code 11), 1 retard, 2 advance
};

// What a clock model has, by its product code (0..7, as the settings dump reports it).
struct ModelTraits
{
    int productCode = -1;
    const char *name = "";
    OffsetCodes offsetCodes = OffsetCodes::None;
    // Code 27 with one argument sets the sync polarity; the settings dump then carries the
    // polarity where other models carry the second offset code.
    bool syncPolarity = false;
    // Code 27 carrying "@@" messages reaches a GNSS receiver.
    bool gnssReceiver = false;
};

// The row for a product code; a code no model carries gets a row with none of the above.
const ModelTraits &modelTraits(int productCode);
// "0 VR-730 with GNSS receiver, 1 VR-610, 3 VR-760".
QString modelList();

} // namespace hv::clocksim
