// SPDX-License-Identifier: MIT
#pragma once

#include "linereader.h"
#include "seriallink.h"

#include <QDBusConnection>
#include <QSerialPort>

#include <chrono>
#include <functional>
#include <future>
#include <optional>
#include <thread>

namespace hv::link {

// SerialLink over the system's own serial port, the one the clock hangs on: 9600 8N1, no flow
// control, bytes passed unchanged both ways. A reader thread of its own receives and stamps. On
// Unix QSerialPort opens, sets up and writes; on Windows the reader does all of the port's I/O.
class SystemSerialLink : public SerialLink
{
    Q_OBJECT
public:
    // Connects to the bus rtkit is on: the system bus, unless a test gives its own.
    using BusOpener = std::function<QDBusConnection()>;
    // When rtkit is asked to raise a reader the process may not raise itself.
    enum class RtkitAsk {
        Never,
        AtOpen,       // before open() returns, waiting for the answer (a program without a window)
        OnFirstBytes, // on a thread of its own once the line brings bytes: start-up stays off the
                      // bus
    };

    explicit SystemSerialLink(QString portsDir, QObject *parent = nullptr);
    ~SystemSerialLink() override;

    void setPortNumber(int port) override;
    QString portLabel() const override;
    bool isOpen() const override;
    Status open() override;
    void close() override;
    Status discardInput() override;
    Status write(const QByteArray &bytes) override;
    QString adapterHint() const override { return m_adapterHint; }
    QString readerPriority() const override;
    QString missingEntry() const override;

    // Starts looking, on a thread of its own, for programs that hold port `port`'s device open
    // (a cat left running, a terminal): at start-up the look then runs while the window is
    // built instead of after it. The next open() of that device within LookAheadLasts takes
    // an answer of none once; any other open, or one after a holder was found, looks again.
    void lookAheadForHolders(int port);
    static constexpr std::chrono::seconds LookAheadLasts{2};
    // True once the look ahead has its answer (or none was started).
    bool lookAheadDone() const;

    void setRtkitAsk(RtkitAsk when) { m_rtkitAsk = when; }
    void setRtkitBus(BusOpener bus) { m_rtkitBus = std::move(bus); }

private:
    // The ports entry once the port was opened through it, else what the port number maps to.
    QString entryToOpen() const;
    ReaderEvents readerEvents();
    void deliver(const QByteArray &bytes, const ReadStamp &stamp, quint64 session, quint64 round);
    void readerFailed(const QString &description, quint64 session);
    void startRtkitRequest();
    void rtkitAnswered(const ReaderPriority &priority, quint64 session);
    void onError(QSerialPort::SerialPortError error);
    // The programs holding `device`: the look ahead's answer when it is for this device and
    // fresh, else a look now. "pid (name)" of the first, empty when none.
    QString firstHolder(const QString &device);

    QString m_portsDir;
    int m_port = 0;
    QSerialPort m_serial;
    QString m_openDevice; // the device actually opened, while open
    // The ports entry the port was opened through: the port keeps to it even when it goes, so
    // that the clock's name never lands on a built-in serial port.
    QString m_keptEntry;
    QString m_adapterHint; // what the open adapter's timing costs, and the fix
    LineReader m_reader;
    quint64 m_session = 0; // one per open: what a reader handed over before belongs to no one
    ReaderPriority m_priority;
    RtkitAsk m_rtkitAsk = RtkitAsk::OnFirstBytes;
    BusOpener m_rtkitBus = [] { return QDBusConnection::systemBus(); };
    std::thread m_rtkit; // asking rtkit, while it does; never waited for on the window's thread
    struct HolderLook
    {
        QString device;
        std::chrono::steady_clock::time_point started;
        std::future<QString> first;
    };
    std::optional<HolderLook> m_holderLook;
};

} // namespace hv::link
