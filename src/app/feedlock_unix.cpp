// SPDX-License-Identifier: MIT
#include "feedlock.h"

#include "link/portlock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace hv::app {

namespace {

QString systemWords(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// "horavane3-feed_run_chrony.horavane3.sock.lock": the socket's whole path, its folder as the
// system resolves it, so that /var/run/x and /run/x meet in one lock.
QString lockName(const QString &socketPath)
{
    const QFileInfo socket(socketPath);
    QString folder = QFileInfo(socket.absolutePath()).canonicalFilePath();
    if (folder.isEmpty())
        folder = socket.absolutePath();
    QString path = QDir::cleanPath(folder + QLatin1Char('/') + socket.fileName());
    path.replace(QLatin1Char('/'), QLatin1Char('_'));
    return QStringLiteral("horavane3-feed") + path + QStringLiteral(".lock");
}

// What the holder wrote: its process id and port, "1234 (Com1)"; empty when unreadable.
QString holderOf(int fd)
{
    char text[128] = {};
    const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
    if (n <= 0)
        return QString();
    const QStringList lines =
        QString::fromLocal8Bit(text, int(n)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (lines.isEmpty())
        return QString();
    bool ok = false;
    const qint64 pid = lines[0].trimmed().toLongLong(&ok);
    if (!ok)
        return QString();
    QString holder = QStringLiteral("process %1").arg(pid);
    if (lines.size() > 1)
        holder += QStringLiteral(" (%1)").arg(lines[1].trimmed().left(16));
    return holder;
}

} // namespace

FeedLock::~FeedLock()
{
    release();
}

Status FeedLock::take(const QString &socketPath, const QString &port)
{
    release();
    m_problem.clear();
    const QString folder = link::lockFolder();
    if (folder.isEmpty()) {
        m_problem = QStringLiteral("no lock folder can be written (/run/lock); a second feed "
                                   "to %1 would go unnoticed")
                        .arg(socketPath);
        return Status::success();
    }
    const QString file = folder + QLatin1Char('/') + lockName(socketPath);
    const QByteArray name = QFile::encodeName(file);
    const auto unlocked = [&](int error) {
        m_problem = QStringLiteral("cannot lock %1 (%2); a second feed to %3 would go unnoticed")
                        .arg(file, systemWords(error), socketPath);
        return Status::success();
    };
    // The lock folder is everyone's: a link or a FIFO planted under our name is not followed
    // or waited on.
    const int flags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
    // The holder that came before may remove the file between our open and our lock: then the
    // lock we got is on a file nobody else will see, and we try again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        bool writable = true;
        int fd = ::open(name.constData(), O_RDWR | O_CREAT | flags, 0644);
        if (fd < 0 && errno == EACCES) { // another user's lock: readable, and still lockable
            writable = false;
            fd = ::open(name.constData(), O_RDONLY | flags);
        }
        if (fd < 0)
            return unlocked(errno);
        struct stat held = {};
        if (::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode)) {
            ::close(fd);
            return unlocked(EINVAL);
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            const QString holder = holderOf(fd);
            ::close(fd);
            if (error != EWOULDBLOCK)
                return unlocked(error);
            return Status::failure(
                QStringLiteral("%1 is fed already by %2; one feed per socket (lock %3)")
                    .arg(socketPath, holder.isEmpty() ? QStringLiteral("another feed") : holder,
                         file));
        }
        struct stat named = {};
        if (::stat(name.constData(), &named) != 0 || named.st_ino != held.st_ino ||
            named.st_dev != held.st_dev) {
            ::close(fd);
            continue;
        }
        if (writable) {
            const QByteArray text = QByteArray::number(QCoreApplication::applicationPid()) + '\n' +
                                    port.toLocal8Bit() + '\n';
            if (::ftruncate(fd, 0) != 0 ||
                ::pwrite(fd, text.constData(), size_t(text.size()), 0) != ssize_t(text.size()))
                m_problem = QStringLiteral("cannot write %1 (%2)").arg(file, systemWords(errno));
        }
        m_fd = fd;
        m_file = file;
        return Status::success();
    }
    return unlocked(EAGAIN);
}

void FeedLock::release()
{
    if (m_fd < 0)
        return;
    // Removed while still held: whoever opened it meanwhile finds it gone and makes a new one.
    ::unlink(QFile::encodeName(m_file).constData());
    ::close(m_fd);
    m_fd = -1;
    m_file.clear();
}

} // namespace hv::app
