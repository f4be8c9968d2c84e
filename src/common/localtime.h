// SPDX-License-Identifier: MIT
#pragma once

#include <QDate>
#include <QString>

#include <chrono>

namespace hv {

// A local date and time as the PC's zone reads `t`, "MM-DD-YYYY HH:MM:SS" like the clock's.
QString localText(std::chrono::system_clock::time_point t);
// The local date of `t`.
QDate localDate(std::chrono::system_clock::time_point t);

} // namespace hv
