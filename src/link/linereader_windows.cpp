// SPDX-License-Identifier: MIT
#include "linereader.h"

#include <QSerialPort>
#include <QThread>

#include <future>

#include <windows.h>

namespace hv::link {

LineReader::~LineReader()
{
    stop();
}

Status LineReader::open(const QString &portName, ReaderEvents events)
{
    stop();
    m_events = std::move(events);
    m_stop = false;
    std::promise<Status> opened;
    std::future<Status> outcome = opened.get_future();
    m_thread.reset(QThread::create([this, portName, &opened] {
        runPort(portName, [&opened](const Status &s) { opened.set_value(s); });
    }));
    m_thread->start();
    const Status status = outcome.get();
    if (!status.ok()) {
        m_thread->wait();
        m_thread.reset();
    }
    return status;
}

Status LineReader::write(const QByteArray &bytes)
{
    if (!m_running)
        return Status::failure(QStringLiteral("the port is not open"));
    const std::lock_guard<std::mutex> lock(m_reading);
    m_pending += bytes;
    return Status::success();
}

void LineReader::stop()
{
    if (m_thread) {
        m_stop = true;
        m_thread->wait();
        m_thread.reset();
    }
    m_running = false;
    m_priority = {};
    m_threadId = 0;
}

Status LineReader::discard()
{
    if (!m_running)
        return Status::failure(QStringLiteral("the port is not open"));
    const std::lock_guard<std::mutex> lock(m_reading);
    m_purge = true;
    ++m_round;
    return Status::success();
}

// The worker's whole life: the port is opened, used and closed on this thread alone, as
// QSerialPort's Windows I/O completes on the thread that started it.
void LineReader::runPort(const QString &portName, std::function<void(const Status &)> opened)
{
    QSerialPort port;
    port.setPortName(portName);
    port.setBaudRate(QSerialPort::Baud9600);
    port.setDataBits(QSerialPort::Data8);
    port.setParity(QSerialPort::NoParity);
    port.setStopBits(QSerialPort::OneStop);
    // Frames carry 0x11 and 0x13 as data, so XON/XOFF must stay off.
    port.setFlowControl(QSerialPort::NoFlowControl);
    if (!port.open(QIODevice::ReadWrite)) {
        opened(Status::failure(port.errorString()));
        return;
    }
    m_byteTime = byteTime(port);
    m_threadId = static_cast<long long>(::GetCurrentThreadId());
    // The highest a normal process may give a thread of its own; Windows asks nobody.
    m_priority = ::SetThreadPriority(::GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL)
                     ? ReaderPriority{ReaderPriority::Kind::Direct,
                                      QStringLiteral("THREAD_PRIORITY_TIME_CRITICAL"),
                                      {}}
                     : ReaderPriority{ReaderPriority::Kind::Normal,
                                      {},
                                      QStringLiteral("SetThreadPriority failed")};
    QString failure;
    QObject::connect(&port, &QSerialPort::errorOccurred, [&](QSerialPort::SerialPortError e) {
        if (e == QSerialPort::ResourceError && failure.isEmpty())
            failure = port.errorString();
    });
    m_running = true;
    opened(Status::success());

    while (!m_stop) {
        quint64 round = 0;
        {
            const std::lock_guard<std::mutex> lock(m_reading);
            if (m_purge)
                port.clear(QSerialPort::Input);
            m_purge = false;
            if (!m_pending.isEmpty())
                port.write(m_pending);
            m_pending.clear();
            // Taken before the wait: bytes that come in it may predate a discard made meanwhile.
            round = m_round;
        }
        if (port.waitForReadyRead(WaitMs)) {
            const Instant returned = Instant::now();
            const QByteArray bytes = port.readAll();
            if (!bytes.isEmpty())
                m_events.read(bytes, {returned, m_byteTime}, round);
        } else {
            port.clearError();
        }
        if (!failure.isEmpty()) {
            m_events.failed(failure);
            break;
        }
    }
    m_running = false;
    port.close();
}

} // namespace hv::link
