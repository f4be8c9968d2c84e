// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QSocketNotifier;

namespace hv::clocksim {

// One raw byte line on a file descriptor: our own pseudo-terminal, a serial device, or a given fd.
class SerialLine : public QObject
{
    Q_OBJECT
public:
    enum class Kind { None, OwnPty, Device, Attached };

    explicit SerialLine(QObject *parent = nullptr);
    ~SerialLine() override;

    // A new pty pair, raw on both sides; path() is then the slave device.
    bool openPty(QString *error);
    // A real serial port at 9600 8N1, raw, no flow control.
    bool openDevice(const QString &path, QString *error);
    // An fd someone else opened (for example a pty master); closed on close() only if owned.
    void attach(int fd, bool takeOwnership);
    void close();

    bool isOpen() const { return m_fd >= 0; }
    Kind kind() const { return m_kind; }
    QString path() const { return m_path; }

    // Never blocks: what the line cannot take yet waits here (at most 4 KiB, oldest lost first).
    void write(const QByteArray &bytes);

signals:
    void received(const QByteArray &bytes);
    void failed(const QString &why);

private:
    void start(int fd, Kind kind, bool own);
    void readReady();
    void flush();

    int m_fd = -1;
    // The pty's slave stays open here too: without it the master reads EIO and polls HUP each
    // time the panel closes its side.
    int m_slaveFd = -1;
    bool m_own = false;
    bool m_readFailed = false; // the far end is gone: the read notifier stays off
    Kind m_kind = Kind::None;
    QString m_path;
    QByteArray m_pending;
    QSocketNotifier *m_readNotifier = nullptr;
    QSocketNotifier *m_writeNotifier = nullptr;
};

} // namespace hv::clocksim
