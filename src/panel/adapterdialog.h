// SPDX-License-Identifier: MIT
#pragma once

#include "link/serialdevices.h"

#include <QDialog>
#include <QList>

#include <functional>

class QComboBox;
class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace hv::panel {

// "Find adapters": the machine's serial devices with their stable names, descriptions, serial
// numbers and the Com port that leads to each now, the USB adapters under their own heading and
// the ports built into the PC under another; without a USB adapter it says so. The one picked
// becomes the Com port chosen below the list (on Linux a link in the ports folder; on Windows
// the COM number is the device, so only that port can be chosen), and the panel opens it.
class AdapterDialog : public QDialog
{
    Q_OBJECT
public:
    // What "Use" does with the device and the port: true when the port is now the device's and
    // the dialog may close.
    using Use = std::function<bool(const link::SerialDevice &, int port)>;

    AdapterDialog(const link::SerialDevices *devices, QString portsDir, Use use,
                  QWidget *parent = nullptr);

    // Lists the devices anew, keeping the one picked when it is still there.
    void refresh();

    QTreeWidget *deviceList() const { return m_list; }
    QComboBox *portList() const { return m_port; }
    QLabel *note() const { return m_note; }
    QPushButton *useButton() const { return m_use; }

    // The columns of the device list.
    enum Column { Device, Description, SerialNumber, StableName, Port, Columns };
    // The headings of the device list, at its top level, in this order; the devices are their
    // rows.
    enum Heading { UsbAdapters, BuiltInPorts };
    // The row of a device by its name ("ttyUSB0"); null when it is not listed.
    QTreeWidgetItem *deviceRow(const QString &name) const;

private:
    void picked();
    void portChosen();
    void use();
    const link::SerialDevice *current() const;

    const link::SerialDevices *m_devices;
    const QString m_portsDir;
    Use m_useDevice;
    QList<link::SerialDevice> m_found;
    QTreeWidget *m_list = nullptr;
    QComboBox *m_port = nullptr;
    QLabel *m_note = nullptr;
    QPushButton *m_use = nullptr;
};

} // namespace hv::panel
