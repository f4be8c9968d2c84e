// SPDX-License-Identifier: MIT
#pragma once

#include "link/seriallink.h"

#include <QList>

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
    // Delivers bytes as the real link would: only while open, in one notification.
    void inject(const QByteArray &bytes);
    // The line fails under us: closes and reports, as the real link does.
    void loseLine(const QString &description);

private:
    int m_port = 0;
    bool m_open = false;
};

} // namespace hv::test
