// SPDX-License-Identifier: MIT
#include "readerpriority.h"

#include <QCoreApplication>

#include <cerrno>
#include <cstring>

namespace hv::link {

namespace {

// Tries to give a thread SCHED_FIFO through the calls handed in, and words the outcome for the
// user. makeRealtimeDirectly() returns a ReaderPriority whose `kind` decides whether text() shows
// `policy` or `why`. A refusal is an ordinary result here: Normal, with its reason filled in.
QString tr(const char *text)
{
    return QCoreApplication::translate("hv::link::ReaderPriority", text);
}

QString fifo(int level)
{
    return QStringLiteral("SCHED_FIFO %1").arg(level);
}

} // namespace

QString ReaderPriority::text() const
{
    switch (kind) {
    case Kind::Direct:
        return tr("real-time, %1 (allowed to this program)").arg(policy);
    case Kind::Rtkit:
        return tr("real-time, %1 (granted by rtkit)").arg(policy);
    case Kind::Asking:
        return tr("normal for now; rtkit is asked for real-time");
    case Kind::Normal:
        break;
    }
    // Kind::Normal breaks out of the switch to here, the one case that shows `why`.
    return tr("normal: %1").arg(why);
}

ReaderPriority makeRealtimeDirectly(long long tid, const SchedulerCalls &calls)
{
    int error = calls.setFifo(tid, ReaderLevel);
    int level = ReaderLevel;
    const long long limit = calls.rtprioLimit();
    // Without CAP_SYS_NICE the limit is the ceiling: a unit's LimitRTPRIO=5 allows 5, not 10.
    if (error == EPERM && limit > 0 && limit < ReaderLevel) {
        // A limit of 3 makes the second try ask for 3. At 0 there is no level to ask for, and at
        // 10 or more the limit was not what refused the first try.
        level = static_cast<int>(limit);
        error = calls.setFifo(tid, level);
    }
    if (error == 0)
        return {ReaderPriority::Kind::Direct, fifo(level), {}};
    if (error == EPERM)
        return {ReaderPriority::Kind::Normal,
                {},
                tr("this program may not set real-time priority itself (no CAP_SYS_NICE, "
                   "RLIMIT_RTPRIO %1)")
                    .arg(limit)};
    return {ReaderPriority::Kind::Normal,
            {},
            tr("real-time priority could not be set: %1")
                .arg(QString::fromLocal8Bit(std::strerror(error)))};
}

} // namespace hv::link
