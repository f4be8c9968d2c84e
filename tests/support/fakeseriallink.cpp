// SPDX-License-Identifier: MIT
#include "fakeseriallink.h"

namespace hv::test {

QString FakeSerialLink::portLabel() const
{
    if (!device.isEmpty())
        return QStringLiteral("Com%1 (%2)").arg(m_port).arg(device);
    return QStringLiteral("Com%1 (/dev/fake%1)").arg(m_port);
}

Status FakeSerialLink::open()
{
    if (unopenable.contains(m_port))
        return Status::failure(portLabel() + QStringLiteral(": ") + openFailure);
    m_open = true;
    opened.append(m_port);
    return Status::success();
}

void FakeSerialLink::close()
{
    const bool was = m_open;
    if (m_open)
        ++closeCount;
    m_open = false;
    if (was)
        emit readerPriorityChanged();
}

Status FakeSerialLink::discardInput()
{
    if (!m_open)
        return Status::failure(portLabel() + QStringLiteral(": the port is not open"));
    ++discardCount;
    return Status::success();
}

Status FakeSerialLink::write(const QByteArray &bytes)
{
    if (!m_open)
        return Status::failure(portLabel() + QStringLiteral(": the port is not open"));
    if (!writeFailure.isEmpty() && writes.size() >= writesBeforeFailure)
        return Status::failure(portLabel() + QStringLiteral(": ") + writeFailure);
    writes.append(bytes);
    return Status::success();
}

QByteArray FakeSerialLink::allWritten() const
{
    QByteArray all;
    for (const QByteArray &w : writes)
        all += w;
    return all;
}

void FakeSerialLink::inject(const QByteArray &bytes)
{
    if (m_open)
        emit received(bytes, stamps());
}

void FakeSerialLink::inject(const QByteArray &bytes, const link::ReadStamp &stamp)
{
    if (m_open)
        emit received(bytes, stamp);
}

void FakeSerialLink::setReaderPriority(const QString &text)
{
    m_priority = text;
    emit readerPriorityChanged();
}

void FakeSerialLink::loseLine(const QString &description)
{
    m_open = false;
    emit lost(portLabel() + QStringLiteral(": ") + description);
}

} // namespace hv::test
