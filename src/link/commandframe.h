// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>

#include <cstdint>
#include <initializer_list>

namespace hv::link {

// Bytes a command frame adds to its arguments: the code and the trailer FA 85.
constexpr int CommandOverhead = 3;

// A command frame: the argument bytes in order, the code, then the trailer FA 85.
QByteArray commandFrame(std::uint8_t code, std::initializer_list<std::uint8_t> args = {});
QByteArray commandFrame(std::uint8_t code, const QByteArray &args);

// 01 FA 85: asks the clock for its settings dump.
QByteArray readDeviceFrame();

} // namespace hv::link
