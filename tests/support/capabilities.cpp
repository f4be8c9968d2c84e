// SPDX-License-Identifier: MIT
#include "capabilities.h"

#include <QFile>
#include <QString>

#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace hv::test {

namespace {

using CapData = __user_cap_data_struct[_LINUX_CAPABILITY_U32S_3];

bool readCaps(CapData &data)
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return ::syscall(SYS_capget, &header, data) == 0;
}

bool writeCaps(CapData &data)
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return ::syscall(SYS_capset, &header, data) == 0;
}

unsigned bit(int capability)
{
    return 1u << (capability & 31);
}

} // namespace

WithoutCapabilities::WithoutCapabilities(std::initializer_list<int> capabilities)
{
    CapData data{};
    if (!readCaps(data))
        return;
    for (int c : capabilities) {
        if (data[c >> 5].effective & bit(c)) {
            data[c >> 5].effective &= ~bit(c);
            m_lowered[c >> 5] |= bit(c);
        }
    }
    if (!writeCaps(data))
        m_lowered[0] = m_lowered[1] = 0;
}

WithoutCapabilities::~WithoutCapabilities()
{
    CapData data{};
    if ((m_lowered[0] | m_lowered[1]) == 0 || !readCaps(data))
        return;
    for (int i = 0; i < 2; ++i)
        data[i].effective |= m_lowered[i];
    writeCaps(data);
}

void dropForProgram(std::initializer_list<int> capabilities)
{
    // Failures are fine: a process that may not drop a capability from its bounding set has
    // no such capability to pass on either.
    for (int c : capabilities) {
        ::prctl(PR_CAPBSET_DROP, c, 0, 0, 0);
        ::prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_LOWER, c, 0, 0);
    }
    CapData data{};
    if (!readCaps(data))
        return;
    for (int c : capabilities)
        data[c >> 5].inheritable &= ~bit(c);
    writeCaps(data);
}

bool hasEffectiveCapability(long long pid, int capability)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("CapEff:")) {
            bool ok = false;
            const qulonglong mask = line.mid(7).trimmed().toULongLong(&ok, 16);
            return ok && (mask >> capability) & 1u;
        }
    }
    return false;
}

} // namespace hv::test
