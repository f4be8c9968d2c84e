// SPDX-License-Identifier: MIT
#include "profilelock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QSysInfo>

namespace hv {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("hv::ProfileLock", text);
}

} // namespace

ProfileLock::ProfileLock(const Profile &profile, const QString &folder)
    : m_profile(profile)
    , m_file(folder + QStringLiteral("/HV7PANEL") + profile.fileSuffix() + QStringLiteral(".lock"))
{}

ProfileLock::~ProfileLock() = default;

Status ProfileLock::take()
{
    release();
    m_problem.clear();
    QDir().mkpath(QFileInfo(m_file).absolutePath());
    m_lock = std::make_unique<QLockFile>(m_file);
    // Never stale by age: a panel runs for months. One whose process has ended is taken over.
    m_lock->setStaleLockTime(0);
    if (m_lock->tryLock(0))
        return Status::success();
    const QLockFile::LockError error = m_lock->error();
    qint64 pid = 0;
    QString host;
    QString program;
    const bool known = m_lock->getLockInfo(&pid, &host, &program);
    m_lock.reset();
    if (error != QLockFile::LockFailedError) {
        m_problem = tr("cannot make the lock %1 (%2); a second panel on this profile would go "
                       "unnoticed")
                        .arg(m_file, error == QLockFile::PermissionError ? tr("permission denied")
                                                                         : tr("unknown error"));
        return Status::success();
    }
    QString holder = known ? tr("process %1").arg(pid) : tr("another process");
    if (known && !program.isEmpty())
        holder += QStringLiteral(" (%1)").arg(program);
    const bool elsewhere = known && !host.isEmpty() && host != QSysInfo::machineHostName();
    if (elsewhere)
        holder += tr(" on %1").arg(host);
    const QString open =
        m_profile.isDefault()
            ? tr("The panel is open already in %1; one panel per profile.\nSwitch to that "
                 "panel, or start this one with --profile NAME for another clock.")
                  .arg(holder)
            : tr("Profile %1 is open already in %2; one panel per profile.\nSwitch to that "
                 "panel, or start this one with another --profile.")
                  .arg(m_profile.name(), holder);
    if (!elsewhere && known)
        return Status::failure(open);
    // A lock from another machine (a shared home folder) cannot be checked from here.
    return Status::failure(open + tr(" If that panel has ended, remove %1.").arg(m_file));
}

void ProfileLock::release()
{
    if (m_lock)
        m_lock->unlock();
    m_lock.reset();
}

} // namespace hv
