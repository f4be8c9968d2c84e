// SPDX-License-Identifier: MIT
#include "chronysample.h"

#include <sys/time.h>

#include <cstddef>
#include <cstring>

namespace hv::pctime {

namespace {

// As chrony declares it (refclock_sock.c); chronyd drops a datagram of any other length.
struct SockSample
{
    struct timeval tv;
    double offset;
    int pulse; // 1: a pulse without a time; ours always carry the time
    int leap;  // 0: no leap second announced
    int _pad;
    int magic;
};

#if defined(__x86_64__)
static_assert(sizeof(SockSample) == 40, "chrony's sock_sample is 40 bytes on x86-64");
static_assert(offsetof(SockSample, offset) == 16 && offsetof(SockSample, magic) == 36);
#endif

} // namespace

QByteArray chronySockSample(std::chrono::system_clock::time_point tv, double offsetSeconds)
{
    using namespace std::chrono;
    const auto us = floor<microseconds>(tv.time_since_epoch());
    const auto whole = floor<seconds>(us);

    SockSample sample;
    std::memset(&sample, 0, sizeof sample); // the padding too: no stray stack bytes go out
    sample.tv.tv_sec = static_cast<time_t>(whole.count());
    sample.tv.tv_usec = static_cast<suseconds_t>((us - whole).count());
    sample.offset = offsetSeconds;
    sample.pulse = 0;
    sample.leap = 0;
    sample.magic = ChronySockMagic;
    return QByteArray(reinterpret_cast<const char *>(&sample), sizeof sample);
}

} // namespace hv::pctime
