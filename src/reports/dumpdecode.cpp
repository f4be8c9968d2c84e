// SPDX-License-Identifier: MIT
#include "dumpdecode.h"

#include "timereport.h"

namespace hv::reports {

namespace {
// The bits of `byte` selected by `mask` once shifted down by `shift`.
int field(std::uint8_t byte, unsigned shift, unsigned mask)
{
    // For 0xD3 with shift 3 and mask 0x03: shifted down it is 0x1A, and its low two bits give 2.
    return static_cast<int>((static_cast<unsigned>(byte) >> shift) & mask);
}
} // namespace

// Fills every field whatever the product; the reader must pick the ones that apply by prodId.
DumpFields decodeDump(const link::DumpPayload &payload)
{
    // Dump byte n (counted from 1) is payload[n - 1].
    const auto byte = [&payload](std::size_t n) { return payload[n - 1]; };

    DumpFields f;
    f.zoneCode = field(byte(1), 0, 0x3F);
    f.autoDst = field(byte(1), 6, 0x01) != 0;
    f.prodId = field(byte(2), 0, 0x07);
    f.smpteDate = field(byte(2), 3, 0x03);
    f.kr1Mode = field(byte(2), 5, 0x01);
    f.smpteMode = field(byte(3), 0, 0x07);
    f.resyncEnable = field(byte(3), 3, 0x01) != 0;
    f.smpteWindow = field(byte(3), 4, 0x07);
    // Hours come last in the dump, so the bytes are joined in reverse. The masks still let through
    // hours up to 31 and minutes and seconds up to 63.
    f.resyncTime = twoDigit(field(byte(6), 0, 0x1F)) + twoDigit(field(byte(5), 0, 0x3F)) +
                   twoDigit(field(byte(4), 0, 0x3F));
    f.milliCode = field(byte(7), 0, 0x7F);
    for (std::size_t i = 0; i < 4; ++i) {
        f.relaySec[i] = field(byte(8 + 2 * i), 0, 0x3F);
        f.relayMin[i] = field(byte(9 + 2 * i), 0, 0x3F);
    }
    f.timeCode = field(byte(16), 0, 0x01);
    f.displayFormat = field(byte(16), 1, 0x01);
    // Bit 2 also goes into secondCode below: a byte of 0x04 sets both to 1.
    f.syncPolarity = field(byte(16), 2, 0x01);
    f.secondCode = field(byte(16), 2, 0x1F);
    return f;
}

} // namespace hv::reports
