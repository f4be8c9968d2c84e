// SPDX-License-Identifier: MIT
#pragma once

#include <QList>
#include <QString>

namespace hv::link {

// A serial device of this machine, as the system describes it.
struct SerialDevice
{
    QString location; // "/dev/ttyUSB0"; "COM3" on Windows
    QString name;     // "ttyUSB0"
    // "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1234567-if00-port0": the name that stays
    // with the adapter whichever USB socket it is in and whatever else is plugged in; empty
    // when the system gives none (built-in ports, Windows).
    QString byId;
    QString description;  // "FT232R USB UART"
    QString serialNumber; // "A1234567"
    QString manufacturer; // "FTDI"
    // A USB adapter (the system knows its vendor); otherwise a port built into the PC, or one
    // the system cannot tell (a pseudo-terminal, a PCI card).
    bool usb = false;
};

// The machine's serial devices: a seam, so that tests give a made-up list.
class SerialDevices
{
public:
    virtual ~SerialDevices() = default;
    virtual QList<SerialDevice> list() const = 0;
};

// The system's own list (QSerialPortInfo), each device with its name in `byIdFolder`.
class SystemSerialDevices : public SerialDevices
{
public:
    explicit SystemSerialDevices(QString byIdFolder = QStringLiteral("/dev/serial/by-id"));
    QList<SerialDevice> list() const override;

private:
    QString m_byIdFolder;
};

// The link in `byIdFolder` that leads to `device`; empty when none does.
QString byIdName(const QString &device, const QString &byIdFolder);

// Whether Com `port` leads to `device` now: through its entry, or as its built-in device.
bool leadsTo(int port, const QString &portsDir, const SerialDevice &device);

// What Com `port` leads to, for the port list: "ttyUSB0 (FT232R USB UART)" for a device the
// system describes, "ttyS4" for one it does not, "usb-FTDI_..._A1234567-if00-port0 (not
// present)" for an entry whose adapter is unplugged, and on Windows only the description
// (the COM number is the device); empty when there is nothing to say.
QString portTarget(int port, const QString &portsDir, const QList<SerialDevice> &devices);

// The port, 1 to 50, that leads to `device` now; 0 when none does.
int portLeadingTo(const SerialDevice &device, const QString &portsDir);

// The port a device without one is offered: the lowest whose entry is not made and whose own
// built-in device (ttyS<N-1>, COMN) is not one of `devices`; 0 when every port is taken.
int freePort(const QList<SerialDevice> &devices, const QString &portsDir);

} // namespace hv::link
