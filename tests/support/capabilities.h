// SPDX-License-Identifier: MIT
#pragma once

#include <initializer_list>

namespace hv::test {

// Linux capabilities, for tests that must show what happens without a right even when they run
// as root (as CI does): root with CAP_DAC_OVERRIDE opens any device, with CAP_SYS_TIME sets the
// clock.

// Lowers capabilities (CAP_... numbers) from the calling thread's effective set while it lives
// and raises them again after. A capability the thread does not have stays as it is.
class WithoutCapabilities
{
public:
    explicit WithoutCapabilities(std::initializer_list<int> capabilities);
    ~WithoutCapabilities();
    WithoutCapabilities(const WithoutCapabilities &) = delete;
    WithoutCapabilities &operator=(const WithoutCapabilities &) = delete;

private:
    unsigned m_lowered[2] = {0, 0};
};

// For a child between fork and exec: takes the capabilities out of its bounding, inheritable
// and ambient sets, so the program it runs never has them, root or not. System calls only.
void dropForProgram(std::initializer_list<int> capabilities);

// Whether the process `pid` has `capability` in its effective set (from /proc).
bool hasEffectiveCapability(long long pid, int capability);

} // namespace hv::test
