// SPDX-License-Identifier: MIT
#include "portlink.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace hv::clocksim {

namespace {

const QLatin1String Saved("saved");

QString failure(const QString &what)
{
    return QStringLiteral("%1: %2").arg(what, QString::fromLocal8Bit(std::strerror(errno)));
}

QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

// Side files of the PortLinks alive in this process: one with our own process id that is not
// among them was left by an earlier process that had the same id.
std::set<QString> &ownSideFiles()
{
    static std::set<QString> files;
    return files;
}

bool runs(qint64 pid)
{
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

bool abandoned(const QString &side, qint64 pid)
{
    if (pid == QCoreApplication::applicationPid())
        return ownSideFiles().count(side) == 0;
    return !runs(pid);
}

struct SideFile
{
    QString path;
    bool saved = false; // else: nothing stood there
    qint64 pid = 0;
    qint64 madeMs = 0;
};

} // namespace

void PortLink::recoverAbandoned(const QString &portsDir, const QString &name)
{
    const QRegularExpression pattern(QStringLiteral("^%1\\.clocksim-(saved|empty)-(\\d+)-(\\d+)$")
                                         .arg(QRegularExpression::escape(name)));
    QList<SideFile> left;
    qint64 newestRunning = -1;
    const QStringList all = QDir(portsDir).entryList(QDir::AllEntries | QDir::System |
                                                     QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString &file : all) {
        const QRegularExpressionMatch match = pattern.match(file);
        if (!match.hasMatch())
            continue;
        SideFile side{portsDir + QLatin1Char('/') + file, match.captured(1) == Saved,
                      match.captured(2).toLongLong(), match.captured(3).toLongLong()};
        if (abandoned(side.path, side.pid))
            left.append(side);
        else
            newestRunning = std::max(newestRunning, side.madeMs);
    }
    // Newest first, each undoing what its run did, as the runs would have on leaving. A run
    // that ended under one still going waits: what it replaced is in that run's keeping now,
    // and comes back to the entry when that run ends.
    left.erase(std::remove_if(left.begin(), left.end(),
                              [&](const SideFile &side) { return side.madeMs < newestRunning; }),
               left.end());
    std::sort(left.begin(), left.end(),
              [](const SideFile &a, const SideFile &b) { return a.madeMs > b.madeMs; });
    const QByteArray entry = native(m_entry);
    for (const SideFile &side : left) {
        const QString by = QStringLiteral("an earlier run (process %1)").arg(side.pid);
        if (side.saved) {
            const QFileInfo was(side.path);
            const QString what =
                was.isSymLink()
                    ? QStringLiteral("the link to %1").arg(QFile::symLinkTarget(side.path))
                    : QStringLiteral("what stood there");
            if (::rename(native(side.path).constData(), entry.constData()) != 0) {
                m_recovered.append(failure(QStringLiteral("%1: cannot put back %2 from %3")
                                               .arg(m_entry, what, side.path)));
                continue;
            }
            m_recovered.append(QStringLiteral("%1: put back %2, which %3 replaced and never "
                                              "restored")
                                   .arg(m_entry, what, by));
        } else {
            struct stat st
            {
            };
            if (::lstat(entry.constData(), &st) == 0 && S_ISLNK(st.st_mode)) {
                ::unlink(entry.constData());
                m_recovered.append(
                    QStringLiteral("%1: removed the link %2 left behind").arg(m_entry, by));
            }
            ::unlink(native(side.path).constData());
        }
    }
}

bool PortLink::point(const QString &portsDir, int number, const QString &target, QString *error)
{
    restore();
    m_recovered.clear();
    if (!QDir().mkpath(portsDir)) {
        *error = QStringLiteral("cannot create %1").arg(portsDir);
        return false;
    }
    const QString name = QStringLiteral("com%1").arg(number);
    m_entry = portsDir + QLatin1Char('/') + name;
    recoverAbandoned(portsDir, name);

    const QByteArray entry = native(m_entry);
    struct stat st
    {
    };
    const bool occupied = ::lstat(entry.constData(), &st) == 0;
    m_side = QStringLiteral("%1.clocksim-%2-%3-%4")
                 .arg(m_entry, occupied ? Saved : QLatin1String("empty"))
                 .arg(QCoreApplication::applicationPid())
                 .arg(QDateTime::currentMSecsSinceEpoch());
    const QByteArray side = native(m_side);
    if (occupied) {
        if (::rename(entry.constData(), side.constData()) != 0) {
            *error = failure(m_entry);
            return false;
        }
    } else {
        const int fd = ::open(side.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) {
            *error = failure(m_side);
            return false;
        }
        ::close(fd);
    }
    ownSideFiles().insert(m_side);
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
    const QByteArray side = native(m_side);
    // In this order a run killed half-way still leaves its side file for the next to use.
    if (QFileInfo(m_side).fileName().contains(QLatin1String(".clocksim-saved-"))) {
        ::rename(side.constData(), entry.constData());
    } else {
        ::unlink(entry.constData());
        ::unlink(side.constData());
    }
    ownSideFiles().erase(m_side);
    m_side.clear();
}

} // namespace hv::clocksim
