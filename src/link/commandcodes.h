// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

// Command codes the clock understands, and the trailer that ends every command frame.
namespace hv::link::code {

constexpr std::uint8_t ReadDevice = 0x01;
constexpr std::uint8_t ResyncNow = 0x02;
constexpr std::uint8_t SetTime = 0x03;
constexpr std::uint8_t SetDate = 0x04;
constexpr std::uint8_t TimeZone = 0x05;
constexpr std::uint8_t AutoDst = 0x06;
constexpr std::uint8_t SmpteMode = 0x07;
constexpr std::uint8_t SmpteWindow = 0x08;
constexpr std::uint8_t SmpteDate = 0x09;
// Codes 10, 11 and 27 mean different things to different models.
constexpr std::uint8_t SecondOffset = 0x0A; // products 0 and 3
constexpr std::uint8_t Step5ms = 0x0A;      // product 1
constexpr std::uint8_t MilliOffset = 0x0B;  // products 0 and 3
constexpr std::uint8_t StepHour = 0x0B;     // product 1
constexpr std::uint8_t Kr1HourFormat = 0x0C;
constexpr std::uint8_t ResyncTime = 0x0D;
constexpr std::uint8_t ResyncEnable = 0x0E;
constexpr std::uint8_t Relay1 = 0x0F; // relays 2 to 4 follow at 0x10 to 0x12
constexpr std::uint8_t FactoryDefaults = 0x13;
constexpr std::uint8_t TimeCode = 0x14;
constexpr std::uint8_t DstHeader = 0x15;
constexpr std::uint8_t DstPart1 = 0x16;
constexpr std::uint8_t DstPart2 = 0x17;
constexpr std::uint8_t DstPart3 = 0x18;
constexpr std::uint8_t DisplayFormat = 0x19;
constexpr std::uint8_t SyncPolarity = 0x1B; // product 1
constexpr std::uint8_t GnssMessage = 0x1B;  // product 0

// Arguments of the step commands.
constexpr std::uint8_t StepRetard = 1;
constexpr std::uint8_t StepAdvance = 2;

constexpr std::uint8_t TrailerFirst = 0xFA;
constexpr std::uint8_t TrailerSecond = 0x85;

} // namespace hv::link::code
