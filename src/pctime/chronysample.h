// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>

#include <chrono>

namespace hv::pctime {

// chrony's mark on every SOCK sample: "SOCK" read as a native int.
constexpr int ChronySockMagic = 0x534F434B;

// The bytes of chrony's `struct sock_sample` for one measurement, in native byte order, laid
// out as chronyd on this machine reads them (40 bytes on x86-64): `tv` as a struct timeval
// (whole microseconds, rounded down), `offsetSeconds` (reference time minus `tv`), pulse 0,
// leap 0, the padding word 0 and the magic. Unix only, where chronyd runs: the Windows build
// neither defines nor needs it.
QByteArray chronySockSample(std::chrono::system_clock::time_point tv, double offsetSeconds);

} // namespace hv::pctime
