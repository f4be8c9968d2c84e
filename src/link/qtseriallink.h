// SPDX-License-Identifier: MIT
#pragma once

#include "seriallink.h"

#include <QSerialPort>

namespace hv::link {

// SerialLink over QSerialPort: 9600 8N1, no flow control, bytes passed unchanged both ways.
class QtSerialLink : public SerialLink
{
    Q_OBJECT
public:
    explicit QtSerialLink(QString portsDir, QObject *parent = nullptr);
    ~QtSerialLink() override;

    void setPortNumber(int port) override;
    QString portLabel() const override;
    bool isOpen() const override;
    Status open() override;
    void close() override;
    Status discardInput() override;
    Status write(const QByteArray &bytes) override;
    QString adapterHint() const override { return m_adapterHint; }
    QString missingEntry() const override;

private:
    // The ports entry once the port was opened through it, else what the port number maps to.
    QString entryToOpen() const;
    void onReadyRead();
    void onError(QSerialPort::SerialPortError error);

    QString m_portsDir;
    int m_port = 0;
    QSerialPort m_serial;
    QString m_openDevice; // the device actually opened, while open
    // The ports entry the port was opened through: the port keeps to it even when it goes, so
    // that the clock's name never lands on a built-in serial port.
    QString m_keptEntry;
    QString m_adapterHint; // what the open adapter's timing costs, and the fix
};

} // namespace hv::link
