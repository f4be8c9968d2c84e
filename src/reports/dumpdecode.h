// SPDX-License-Identifier: MIT
#pragma once

#include "link/receivewindow.h"

#include <QString>

#include <array>

namespace hv::reports {

// The settings dump's fields, masked and shifted down; no range checks beyond the masks.
struct DumpFields
{
    int zoneCode = 0;              // byte 1, bits 0-5
    bool autoDst = false;          // byte 1, bit 6
    int prodId = 0;                // byte 2, bits 0-2
    int smpteDate = 0;             // byte 2, bits 3-4
    int kr1Mode = 0;               // byte 2, bit 5
    int smpteMode = 0;             // byte 3, bits 0-2 (5-7 fit no list entry)
    bool resyncEnable = false;     // byte 3, bit 3
    int smpteWindow = 0;           // byte 3, bits 4-6
    QString resyncTime;            // bytes 6, 5, 4 as "HHMMSS" in the two-digit form
    int milliCode = 0;             // byte 7, bits 0-6 (1-99 fit the list)
    std::array<int, 4> relaySec{}; // bytes 8, 10, 12, 14, bits 0-5
    std::array<int, 4> relayMin{}; // bytes 9, 11, 13, 15, bits 0-5
    int timeCode = 0;              // byte 16, bit 0 (OrlixMode)
    int displayFormat = 0;         // byte 16, bit 1
    int syncPolarity = 0;          // byte 16, bit 2 (product 1)
    int secondCode = 0;            // byte 16, bits 2-6 (products 0 and 3; 0-20 fit the list)
};

DumpFields decodeDump(const link::DumpPayload &payload);

} // namespace hv::reports
