// SPDX-License-Identifier: MIT
#pragma once

#include "link/seriallink.h"

#include <QList>

#include <functional>

namespace hv::test {

// A serial line in memory: records every write, injects received bytes, refuses on demand.
class FakeSerialLink : public link::SerialLink
{
    Q_OBJECT
public:
    using SerialLink::SerialLink;

    void setPortNumber(int port) override { m_port = port; }
    QString portLabel() const override;
    bool isOpen() const override { return m_open; }
    Status open() override;
    void close() override;
    Status discardInput() override;
    Status write(const QByteArray &bytes) override;
    QString readerPriority() const override { return m_open ? m_priority : QString(); }

    // The device portLabel() names; /dev/fakeN when empty.
    QString device;
    // Ports whose open fails, with the description it fails with.
    QList<int> unopenable;
    QString openFailure = QStringLiteral("No such file or directory");
    // When set, writes fail with this description once `writesBeforeFailure` have succeeded.
    QString writeFailure;
    int writesBeforeFailure = 0;

    QList<QByteArray> writes; // one entry per write() that succeeded
    QList<int> opened;        // port numbers, one per successful open
    int closeCount = 0;
    int discardCount = 0;

    QByteArray allWritten() const;
    // Delivers bytes as the real link would: only while open, as one read stamped by `stamps`
    // (the PC's clocks now, unless a test makes them up).
    void inject(const QByteArray &bytes);
    void inject(const QByteArray &bytes, const link::ReadStamp &stamp);
    std::function<link::ReadStamp()> stamps = [] { return link::ReadStamp{link::Instant::now()}; };
    // The line fails under us: closes and reports, as the real link does.
    void loseLine(const QString &description);
    // The reader's priority changes (rtkit answered), as the real link reports it.
    void setReaderPriority(const QString &text);

private:
    int m_port = 0;
    bool m_open = false;
    QString m_priority;
};

} // namespace hv::test
