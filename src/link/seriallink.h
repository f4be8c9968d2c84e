// SPDX-License-Identifier: MIT
#pragma once

#include "common/status.h"
#include "link/readstamp.h"

#include <QByteArray>
#include <QObject>

namespace hv::link {

// The seam to the clock's serial line: the operations the panel needs, and nothing that waits.
class SerialLink : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~SerialLink() override = default;

    // The port the next open() uses, 1 to 50; only changed while closed.
    virtual void setPortNumber(int port) = 0;
    // How warnings name the port and its device, e.g. "Com3 (/dev/ttyS2)".
    virtual QString portLabel() const = 0;

    virtual bool isOpen() const = 0;
    virtual Status open() = 0;
    virtual void close() = 0;
    // Drops every received byte not yet delivered; fails while closed.
    virtual Status discardInput() = 0;
    // Hands the whole byte string to the port in one operation; fails while closed.
    virtual Status write(const QByteArray &bytes) = 0;
    // What the user could do about the open adapter's timing (a USB latency timer above 1 ms),
    // with the fix; empty when nothing.
    virtual QString adapterHint() const { return QString(); }
    // What priority the thread reading the line got, in words ("real-time (SCHED_FIFO 10)...");
    // empty while closed, or where no thread of its own reads.
    virtual QString readerPriority() const { return QString(); }
    // The ports-folder entry (.../ports/comN) this port was opened through and that is gone
    // now: the port keeps to it, never to another device, so it stays closed until the entry
    // is back. Empty otherwise.
    virtual QString missingEntry() const { return QString(); }

signals:
    // Received bytes in arrival order; every byte is delivered exactly once. One emission is
    // one read from the line, with the instant it returned.
    void received(const QByteArray &bytes, const hv::link::ReadStamp &stamp);
    // The reader's priority changed (an answer came); readerPriority() says what it is now.
    void readerPriorityChanged();
    // The line failed under us (adapter unplugged, peer gone); the port is already closed.
    void lost(const QString &description);
};

} // namespace hv::link
