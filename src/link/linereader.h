// SPDX-License-Identifier: MIT
#pragma once

#include "common/status.h"
#include "link/readerpriority.h"
#include "link/readstamp.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#ifdef Q_OS_WIN
#include <QThread>
#endif

namespace hv::link {

// What the reader thread hands over. Both are called on the reader's own thread: the owner
// passes them on to its thread in one piece.
struct ReaderEvents
{
    // One read: its bytes, the instant it returned, and the discard round it was read in.
    std::function<void(const QByteArray &bytes, const ReadStamp &stamp, quint64 round)> read;
    // The line failed under the reader, which has stopped.
    std::function<void(const QString &description)> failed;
};

// Reads the clock's line on a thread of its own that does nothing else: it blocks on the port
// and takes both of the PC's clocks the instant a read returns, before any queue or event loop
// can hold it up. The thread asks for SCHED_FIFO where the process may set it.
class LineReader
{
public:
    LineReader() = default;
    ~LineReader();
    LineReader(const LineReader &) = delete;
    LineReader &operator=(const LineReader &) = delete;

#ifdef Q_OS_WIN
    // Opens the port `portName`, 9600 8N1, in the reader's thread, which owns it: a Windows
    // port has one handle, so writes go through the reader too.
    Status open(const QString &portName, ReaderEvents events);
    // Queues the bytes for the reader's thread, which sends them within WaitMs.
    Status write(const QByteArray &bytes);
    // How long the reader waits for bytes before it looks for writes and a stop.
    static constexpr int WaitMs = 10;
#else
    // Reads `device` on a descriptor of its own, beside `writer`, the descriptor the link
    // writes through; the line's settings are the writer's. `byteTime` is how long a byte
    // takes on the line.
    Status start(int writer, const QString &device, std::chrono::nanoseconds byteTime,
                 ReaderEvents events);
#endif
    // Stops the thread and lets go of the port; nothing is handed over once it returns.
    void stop();
    bool running() const
    {
        return m_running;
    }
    // Drops every byte the line holds now; reads handed over before it carry an older round.
    Status discard();
    quint64 round() const
    {
        return m_round;
    }
    // The reader thread's priority as it set it itself, known from start.
    ReaderPriority priority() const
    {
        return m_priority;
    }
    // The reader thread's id, for asking someone else (rtkit) to raise it.
    long long threadId() const
    {
        return m_threadId;
    }

private:
    void run();

    ReaderEvents m_events;
    std::chrono::nanoseconds m_byteTime{};
    std::atomic<bool> m_running{false};
    std::atomic<quint64> m_round{0};
    ReaderPriority m_priority;
    long long m_threadId = 0;
    // Held across each read and each discard, so a read falls wholly before or after it.
    std::mutex m_reading;
#ifdef Q_OS_WIN
    void runPort(const QString &portName, std::function<void(const Status &)> opened);
    std::unique_ptr<QThread> m_thread;
    std::atomic<bool> m_stop{false};
    QByteArray m_pending; // bytes to send, under m_reading
    bool m_purge = false; // input to drop, under m_reading
#else
    std::thread m_thread;
    int m_fd = -1;
    int m_wake[2] = {-1, -1}; // a pipe whose write end stops the thread
#endif
};

} // namespace hv::link
