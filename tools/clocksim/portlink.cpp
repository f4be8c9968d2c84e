// SPDX-License-Identifier: MIT
#include "portlink.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <climits>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace hv::clocksim {

namespace {

QString failure(const QString &what)
{
    return QStringLiteral("%1: %2").arg(what, QString::fromLocal8Bit(std::strerror(errno)));
}

QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

} // namespace

bool PortLink::point(const QString &portsDir, int number, const QString &target, QString *error)
{
    restore();
    if (!QDir().mkpath(portsDir)) {
        *error = QStringLiteral("cannot create %1").arg(portsDir);
        return false;
    }
    m_entry = portsDir + QStringLiteral("/com%1").arg(number);
    const QByteArray entry = native(m_entry);

    struct stat st
    {
    };
    if (::lstat(entry.constData(), &st) != 0) {
        m_before = Before::Nothing;
    } else if (S_ISLNK(st.st_mode)) {
        char buf[PATH_MAX];
        const ssize_t n = ::readlink(entry.constData(), buf, sizeof buf);
        if (n < 0) {
            *error = failure(m_entry);
            return false;
        }
        m_oldTarget = QFile::decodeName(QByteArray(buf, int(n)));
        m_before = Before::Link;
        ::unlink(entry.constData());
    } else {
        m_backup =
            m_entry + QStringLiteral(".clocksim-saved-%1").arg(QCoreApplication::applicationPid());
        if (::rename(entry.constData(), native(m_backup).constData()) != 0) {
            *error = failure(m_entry);
            return false;
        }
        m_before = Before::Other;
    }
    m_active = true;
    if (::symlink(native(target).constData(), entry.constData()) != 0) {
        *error = failure(m_entry);
        restore();
        return false;
    }
    return true;
}

bool PortLink::repoint(const QString &target, QString *error)
{
    if (!m_active) {
        *error = QStringLiteral("no port link to re-point");
        return false;
    }
    const QString temporary =
        m_entry + QStringLiteral(".clocksim-new-%1").arg(QCoreApplication::applicationPid());
    ::unlink(native(temporary).constData());
    if (::symlink(native(target).constData(), native(temporary).constData()) != 0 ||
        ::rename(native(temporary).constData(), native(m_entry).constData()) != 0) {
        *error = failure(m_entry);
        ::unlink(native(temporary).constData());
        return false;
    }
    return true;
}

void PortLink::restore()
{
    if (!m_active)
        return;
    m_active = false;
    const QByteArray entry = native(m_entry);
    ::unlink(entry.constData());
    if (m_before == Before::Link)
        ::symlink(native(m_oldTarget).constData(), entry.constData());
    else if (m_before == Before::Other)
        ::rename(native(m_backup).constData(), entry.constData());
    m_before = Before::Nothing;
    m_oldTarget.clear();
    m_backup.clear();
}

} // namespace hv::clocksim
