// SPDX-License-Identifier: MIT
#include "portlock.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>

namespace hv::link {

namespace {

// QSerialPort's own search: the first folder it may read that holds the lock already or lets
// it make one.
const char *const LockFolders[] = {"/var/lock",         "/etc/locks", "/var/spool/locks",
                                   "/var/spool/uucp",   "/tmp",       "/var/tmp",
                                   "/var/lock/lockdev", "/run/lock"};

// Turns slashes into underscores, since one left in would point into a subfolder: /dev/pts/3 gives
// /LCK..pts_3. The result starts with a slash so that a folder can be put straight before it.
QString lockFileName(const QString &device)
{
    QString name = device.startsWith(QLatin1String("/dev/")) ? device.mid(5) : device;
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    return QStringLiteral("/LCK..") + name;
}

// Signal 0 delivers nothing and only tests that the process exists; EPERM means it does but
// belongs to another user. The id must be above 0, as kill() takes 0 and negative values for
// process groups.
bool runs(qint64 pid)
{
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

} // namespace

QString resolvedDevice(const QString &entry)
{
    const QString device = QFileInfo(entry).canonicalFilePath();
    return device.isEmpty() ? entry : device;
}

PortLock portLock(const QString &device)
{
    PortLock lock;
    const QString name = lockFileName(device);
    for (const char *folder : LockFolders) {
        const QString path = QLatin1String(folder) + name;
        const QFileInfo info{QLatin1String(folder)};
        // The first match ends the search, so the order of LockFolders decides. A readable folder
        // that cannot be written still counts when the lock is already in it.
        if (info.isReadable() && (QFileInfo::exists(path) || info.isWritable())) {
            lock.file = path;
            break;
        }
    }
    // Anyone may make files in the lock folder: a FIFO there must not keep the panel waiting.
    QFile file(lock.file);
    // A lock that cannot be opened leaves `exists` false while `file` still names it.
    if (lock.file.isEmpty() || !QFileInfo(lock.file).isFile() || !file.open(QIODevice::ReadOnly))
        return lock;
    lock.exists = true;
    bool ok = false;
    // Trimming takes off the padding and the newline, so "      1234\n" reads as 1234.
    const qint64 pid = file.readLine(64).trimmed().toLongLong(&ok);
    if (!ok || pid <= 0)
        return lock;
    lock.holder = pid;
    lock.holderRuns = runs(pid);
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    if (lock.holderRuns && comm.open(QIODevice::ReadOnly))
        lock.holderName = QString::fromLocal8Bit(comm.readAll().trimmed());
    return lock;
}

QString lockFolder()
{
    for (const char *folder : LockFolders) {
        const QFileInfo info{QLatin1String(folder)};
        // Stricter than portLock(): a folder that can only be read is no use for making new locks.
        if (info.isDir() && info.isReadable() && info.isWritable())
            return info.filePath();
    }
    return QString();
}

} // namespace hv::link
