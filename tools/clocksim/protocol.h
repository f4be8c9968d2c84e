// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>

// The clock's side of the wire: markers, command codes, zone codes and the simple DST rule.
namespace hv::clocksim {

inline constexpr std::uint8_t kTrailerFirst = 0xFA;
inline constexpr std::uint8_t kTrailerSecond = 0x85;
inline constexpr std::uint8_t kTimeStart = 0xFF;
inline constexpr std::uint8_t kTimeEnd = 0xFE;
inline constexpr std::uint8_t kDumpStart = 0xFD;
inline constexpr std::uint8_t kDumpEnd = 0xFC;

// Every command ends with FA 85; the code byte stands just before it.
inline constexpr int kTrailerSize = 2;
// Code and trailer: what a command adds to its argument bytes.
inline constexpr int kCommandOverhead = 1 + kTrailerSize;

// Time frame: FF, 12 payload bytes, FE.
inline constexpr int kTimePayloadSize = 12;
inline constexpr int kTimeFrameSize = 1 + kTimePayloadSize + 1;
static_assert(kTimeFrameSize == 14);
// Settings dump frame: FD, 17 payload bytes, FC.
inline constexpr int kDumpPayloadSize = 17;
inline constexpr int kDumpFrameSize = 1 + kDumpPayloadSize + 1;
static_assert(kDumpFrameSize == 19);

using TimePayload = std::array<std::uint8_t, std::size_t(kTimePayloadSize)>;
using DumpPayload = std::array<std::uint8_t, std::size_t(kDumpPayloadSize)>;

// The custom DST table: a file of 5 header lines and 96 table lines, uploaded as code 21 with
// the header (5 bytes) and codes 22, 23 and 24 with 32 table bytes each.
inline constexpr int kDstHeaderBytes = 5;
inline constexpr int kDstTableBytes = 96;
inline constexpr int kDstParts = 3;
inline constexpr int kDstPartBytes = kDstTableBytes / kDstParts;
static_assert(kDstPartBytes == 32 && kDstParts * kDstPartBytes == kDstTableBytes);
static_assert(kDstHeaderBytes + kDstTableBytes == 101, "one byte per line of the DST file");
inline constexpr int kDstUploadSize =
    kDstHeaderBytes + kCommandOverhead + kDstParts * (kDstPartBytes + kCommandOverhead);
static_assert(kDstUploadSize == 113);

// A GNSS receiver message: "@@", two letters, the payload, a checksum, CR LF. The panel sends
// settings with a one-byte payload (@@Sc, @@St, @@Sm) and the date with ten (@@Gb).
inline constexpr int kGnssMessageOverhead = 7;
inline constexpr int kGnssSettingPayload = 1;
inline constexpr int kGnssDatePayload = 10;
inline constexpr int kGnssShortestMessage = kGnssMessageOverhead + kGnssSettingPayload;
inline constexpr int kGnssLongestMessage = kGnssMessageOverhead + kGnssDatePayload;
static_assert(kGnssShortestMessage == 8 && kGnssLongestMessage == 17);

// Product codes take three bits of the settings dump.
inline constexpr int kProductCodeMask = 0x07;

// Command codes as the clock reads them; 10, 11 and 27 mean different things per model.
enum CommandCode : std::uint8_t {
    ReadDevice = 1,
    ResyncNow = 2,
    SetTime = 3,
    SetDate = 4,
    TimeZoneCode = 5,
    AutoDst = 6,
    SmpteModeCode = 7,
    SmpteWindowCode = 8,
    SmpteDateCode = 9,
    SecondOffsetOrStep5ms = 10,
    MilliOffsetOrStepHour = 11,
    Kr1Format = 12,
    ResyncTime = 13,
    ResyncEnable = 14,
    Relay1 = 15,
    Relay4 = 18,
    FactoryDefaults = 19,
    TimeCodeKind = 20,
    DstHeader = 21,
    DstPart1 = 22,
    DstPart3 = 24,
    DisplayFormat = 25,
    PolarityOrGnss = 27,
};
static_assert(DstPart3 - DstPart1 + 1 == kDstParts);

// Argument bytes a code takes; -1 for codes that name no command. Code 27 answers 1, its
// sync-polarity form; its GNSS form is recognised by shape instead.
int argumentCount(std::uint8_t code);

// Minutes east of UTC for a zone code; false when no zone carries the code.
bool zoneOffsetMinutes(std::uint8_t zoneCode, int *minutes);
// "+5.5", "-12", "0".
QString zoneText(std::uint8_t zoneCode);

// Summer time rule: from the second Sunday of March 02:00 to the first Sunday of November 02:00,
// both read on local standard time (passed as a UTC QDateTime that holds that wall time).
bool summerTimeActive(const QDateTime &standardLocal);

QByteArray timeFrame(const TimePayload &payload);
QByteArray dumpFrame(const DumpPayload &payload);

// XOR of the letters and payload of a receiver message.
std::uint8_t gnssChecksum(const QByteArray &lettersAndPayload);

// "17 3B 3B 03 FA 85".
QString hexBytes(const QByteArray &bytes);

} // namespace hv::clocksim
