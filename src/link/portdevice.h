// SPDX-License-Identifier: MIT
#pragma once

#include <QList>
#include <QString>

namespace hv::link {

// True when `path` exists but cannot be a serial line: it is no character device (a regular
// file, a folder, a FIFO, a socket), or a character device the system (sysRoot, Linux's /sys)
// lists outside its terminals, such as /dev/null. Such a path is refused before it is opened.
// A path that is not there is false, and so is a device the system does not describe: opening
// it tells.
bool isNoSerialLine(const QString &path, const QString &sysRoot = QStringLiteral("/sys"));

// A process that has a device open.
struct PortHolder
{
    qint64 pid = 0;
    QString name; // the program's name as the system gives it; empty when it does not
};

// The processes that have the character device `device` open, lowest process id first, found
// as fuser finds them: through the descriptor links under procRoot/<pid>/fd. Only processes
// this user may inspect are seen. A process that also holds the master of the pseudo-terminal
// `device` is the line's far end (a simulator, a test), not a second reader, and is left out.
QList<PortHolder> portHolders(const QString &device,
                              const QString &procRoot = QStringLiteral("/proc"));

} // namespace hv::link
