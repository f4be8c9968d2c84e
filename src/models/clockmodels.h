// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <optional>

namespace hv::models {

// Which model-specific settings a clock has: they decide what "SEND SETTINGS" sends for it and
// which of the panel's model controls it shows.
enum class Extras {
    None,             // a code no model carries: the model controls are left as they are
    Offsets,          // second and millisecond offsets (codes 10 and 11 set them)
    StepsAndPolarity, // step buttons and sync polarity (codes 10 and 11 step, 27 sets polarity)
};

// One clock model, by the product code its settings dump reports.
struct ClockModel
{
    int code;
    const char *name; // "VR-730"; empty for a code no model carries
    Extras extras;
    bool gnss; // has the GNSS receiver (and reports a satellite count)
};

// The model for a product code 0 to 7; codes without a model get an unnamed row.
const ClockModel &clockModel(int productCode);

// Whether a time frame's satellite byte is a count to judge: only a model with a receiver reports
// one (and the panel shows it). Before any settings report the model is not known (nullopt), and
// the byte is not judged.
bool satellitesJudged(std::optional<int> productCode);

// The window caption for a product code: "VR-730 Horavane", or " Horavane" without a name.
QString modelCaption(int productCode);

} // namespace hv::models
