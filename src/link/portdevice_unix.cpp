// SPDX-License-Identifier: MIT
#include "portdevice.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace hv::link {

namespace {

// The index of a pseudo-terminal's slave side (/dev/pts/3 is 3); -1 for any other device.
// Read by hand: this runs as the port opens at start-up, where compiling a pattern costs more
// than the rest of the check.
int ptyIndex(const QString &device)
{
    const QLatin1String prefix("/dev/pts/");
    if (!device.startsWith(prefix) || device.size() == prefix.size())
        return -1;
    const QStringView digits = QStringView(device).mid(prefix.size());
    for (const QChar c : digits)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return -1;
    bool ok = false;
    const int index = digits.toInt(&ok);
    return ok ? index : -1;
}

// What a descriptor link reads, e.g. "/dev/ttyUSB0", "pipe:[123]"; empty when it cannot be read.
QByteArray linkText(int folder, const char *name)
{
    char text[PATH_MAX];
    const ssize_t n = ::readlinkat(folder, name, text, sizeof text);
    return n > 0 ? QByteArray(text, int(n)) : QByteArray();
}

// The pseudo-terminal a master descriptor drives, from the kernel's "tty-index:" line.
int masterIndex(const QString &fdinfo)
{
    QFile file(fdinfo);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray &line : lines) {
        if (line.startsWith("tty-index:")) {
            bool ok = false;
            const int index = line.mid(10).trimmed().toInt(&ok);
            return ok ? index : -1;
        }
    }
    return -1;
}

// Whether the process folder `process` has the device open, other than as its pty's far end.
bool holds(const QString &process, dev_t device, int pty)
{
    const QByteArray fdFolder = QFile::encodeName(process + QStringLiteral("/fd"));
    DIR *fds = ::opendir(fdFolder.constData());
    if (!fds)
        return false; // gone, or another user's
    bool open = false;
    bool master = false;
    while (const dirent *entry = ::readdir(fds)) {
        const QByteArray text = linkText(::dirfd(fds), entry->d_name);
        if (pty >= 0 && (text == "/dev/ptmx" || text == "/dev/pts/ptmx")) {
            const QString fdinfo =
                process + QStringLiteral("/fdinfo/") + QString::fromLatin1(entry->d_name);
            master = master || masterIndex(fdinfo) == pty;
            continue;
        }
        // Only device nodes are looked at: a stat of a file on a hung network share would wait.
        if (!text.startsWith("/dev/"))
            continue;
        struct stat info = {};
        if (::fstatat(::dirfd(fds), entry->d_name, &info, 0) == 0 && S_ISCHR(info.st_mode) &&
            info.st_rdev == device)
            open = true;
    }
    ::closedir(fds);
    return open && !master;
}

QString programName(const QString &process)
{
    QFile comm(process + QStringLiteral("/comm"));
    return comm.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(comm.readAll().trimmed())
                                          : QString();
}

} // namespace

bool isNoSerialLine(const QString &path, const QString &sysRoot)
{
    struct stat info = {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    if (!S_ISCHR(info.st_mode))
        return true;
    // Pseudo-terminals have no entry there; every other terminal is of class "tty".
    if (ptyIndex(path) >= 0)
        return false;
    const QString subsystem = QStringLiteral("%1/dev/char/%2:%3/subsystem")
                                  .arg(sysRoot)
                                  .arg(major(info.st_rdev))
                                  .arg(minor(info.st_rdev));
    const QString kind = QFileInfo(subsystem).symLinkTarget();
    return !kind.isEmpty() && QFileInfo(kind).fileName() != QLatin1String("tty");
}

QList<PortHolder> portHolders(const QString &device, const QString &procRoot)
{
    QList<PortHolder> holders;
    struct stat target = {};
    if (::stat(QFile::encodeName(device).constData(), &target) != 0 || !S_ISCHR(target.st_mode))
        return holders;
    const int pty = ptyIndex(device);

    DIR *proc = ::opendir(QFile::encodeName(procRoot).constData());
    if (!proc)
        return holders;
    while (const dirent *entry = ::readdir(proc)) {
        bool isPid = false;
        const qint64 pid = QByteArray(entry->d_name).toLongLong(&isPid);
        if (!isPid || pid <= 0)
            continue;
        const QString process = procRoot + QLatin1Char('/') + QString::fromLatin1(entry->d_name);
        if (holds(process, target.st_rdev, pty))
            holders.append({pid, programName(process)});
    }
    ::closedir(proc);
    std::sort(holders.begin(), holders.end(),
              [](const PortHolder &a, const PortHolder &b) { return a.pid < b.pid; });
    return holders;
}

} // namespace hv::link
