// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

namespace hv::link {

// The lock file serial programs keep for a device (Unix): LCK..<name> in the system's lock
// folder, its first line the holder's process id, in the plain or the padded text form.
struct PortLock
{
    QString file; // where QSerialPort keeps the device's lock; empty when nowhere fits
    bool exists = false;
    qint64 holder = 0; // the process id the file names; 0 when it names none
    bool holderRuns = false;
    QString holderName; // the holder's program name, when the system tells it
};

// The device a port entry leads to, links followed to their end, so that its lock is named as
// every serial program names it ("LCK..ttyUSB0"). An entry that leads nowhere is returned as
// it is, so that opening it fails naming it.
QString resolvedDevice(const QString &entry);

// The lock of a device path as it stands now.
PortLock portLock(const QString &device);

// The first of the folders QSerialPort keeps locks in that this user may read and write, for
// locks of our own beside the serial ones; empty when there is none.
QString lockFolder();

} // namespace hv::link
