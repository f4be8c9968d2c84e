// SPDX-License-Identifier: MIT
#include "faultinjector.h"

#include <algorithm>

namespace hv::clocksim {

// Turns the settings into concrete faults, drawing the random ones from one seeded generator.
// Because damage(), stallMs() and split() share it, the order of calls shapes the outcome: the
// same seed repeats a run only with the same calls and settings.
FaultInjector::FaultInjector(std::uint32_t seed)
    : m_rng(seed)
{}

double FaultInjector::chance()
{
    // The top 24 bits divided by 2^24 stay below 1, so a share of 1.0 hits every time.
    return double(m_rng() >> 8) / double(1u << 24);
}

QByteArray FaultInjector::damage(const QByteArray &frame, Damage *report)
{
    Damage d;
    QByteArray out;
    // A share of 0 makes no draw.
    if (m_settings.garbageShare > 0.0 && chance() < m_settings.garbageShare) {
        d.garbage = 1 + int(next() % 6);
        for (int i = 0; i < d.garbage; ++i)
            out.append(char(next() & 0xFF));
    }
    for (char c : frame) {
        if (m_settings.dropShare > 0.0 && chance() < m_settings.dropShare) {
            ++d.dropped;
            continue;
        }
        if (m_settings.corruptShare > 0.0 && chance() < m_settings.corruptShare) {
            // XOR with a non-zero value: the byte always changes.
            c = char(std::uint8_t(c) ^ std::uint8_t(1 + next() % 255));
            ++d.corrupted;
        }
        out.append(c);
    }
    if (report)
        *report = d;
    return out;
}

void FaultInjector::stick(TimePayload &payload) const
{
    if (m_settings.stuckMask == 0 || m_settings.stuckByte < 1 ||
        m_settings.stuckByte > kTimePayloadSize)
        return;
    // Positions count from 1, the array from 0.
    std::uint8_t &byte = payload[std::size_t(m_settings.stuckByte - 1)];
    byte = m_settings.stuckAtOne ? std::uint8_t(byte | m_settings.stuckMask)
                                 : std::uint8_t(byte & ~m_settings.stuckMask);
}

int FaultInjector::stallMs()
{
    if (m_settings.stallShare <= 0.0 || chance() >= m_settings.stallShare)
        return 0;
    const int span = std::max(0, m_settings.stallMaxMs - m_settings.stallMinMs);
    // For 30 to 500 ms the remainder is 0 to 470; a maximum below the minimum gives the minimum.
    return m_settings.stallMinMs + int(next() % std::uint32_t(span + 1));
}

QList<QByteArray> FaultInjector::split(const QByteArray &bytes)
{
    QList<QByteArray> pieces;
    // Below two bytes there is no inner cut point, and the modulo below would divide by zero for
    // one byte.
    if (bytes.size() < 2) {
        pieces.append(bytes);
        return pieces;
    }
    const int cuts = 1 + int(next() % 2);
    std::vector<int> at;
    for (int i = 0; i < cuts; ++i)
        at.push_back(1 + int(next() % std::uint32_t(bytes.size() - 1)));
    std::sort(at.begin(), at.end());
    // Equal cuts would make an empty piece; 4 and 4 in ten bytes leave pieces of 4 and 6.
    at.erase(std::unique(at.begin(), at.end()), at.end());
    int from = 0;
    for (int cut : at) {
        pieces.append(bytes.mid(from, cut - from));
        from = cut;
    }
    pieces.append(bytes.mid(from));
    return pieces;
}

void makeUnfit(DumpPayload &dump)
{
    // The masks keep the neighbouring bits of each byte.
    dump[0] = std::uint8_t((dump[0] & 0xC0) | 63);
    dump[2] = std::uint8_t((dump[2] & 0xF8) | 6);
    dump[6] = 0;
}

} // namespace hv::clocksim
