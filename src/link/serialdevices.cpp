// SPDX-License-Identifier: MIT
#include "serialdevices.h"

#include "portmap.h"

#include <QDir>
#include <QFileInfo>
#include <QSerialPortInfo>

#include <algorithm>

namespace hv::link {

namespace {

constexpr int FirstPort = 1;
constexpr int LastPort = 50;

QString canonical(const QString &path)
{
    const QString resolved = QFileInfo(path).canonicalFilePath();
    return resolved.isEmpty() ? path : resolved;
}

bool hasEntry(int port, const QString &portsDir)
{
    const QFileInfo entry(portEntry(port, portsDir));
    return !portsDir.isEmpty() && (entry.exists() || entry.isSymLink());
}

} // namespace

SystemSerialDevices::SystemSerialDevices(QString byIdFolder)
    : m_byIdFolder(std::move(byIdFolder))
{}

QList<SerialDevice> SystemSerialDevices::list() const
{
    QList<SerialDevice> devices;
    const auto ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &info : ports) {
        SerialDevice d;
        d.location = info.systemLocation();
        d.name = info.portName();
        d.byId = byIdName(d.location, m_byIdFolder);
        d.description = info.description();
        d.serialNumber = info.serialNumber();
        d.manufacturer = info.manufacturer();
        d.usb = info.hasVendorIdentifier();
        devices << d;
    }
    return devices;
}

QString byIdName(const QString &device, const QString &byIdFolder)
{
    if (byIdFolder.isEmpty())
        return QString();
    const QString target = canonical(device);
    const QDir folder(byIdFolder);
    const auto names =
        folder.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &name : names) {
        const QString path = folder.filePath(name);
        if (QFileInfo(path).isSymLink() && canonical(path) == target)
            return path;
    }
    return QString();
}

bool leadsTo(int port, const QString &portsDir, const SerialDevice &device)
{
    const QString reached = deviceForPort(port, portsDir);
    // Windows names the device by its COM number, in any case.
    return reached == device.location || reached.compare(device.name, Qt::CaseInsensitive) == 0 ||
           canonical(reached) == canonical(device.location);
}

QString portTarget(int port, const QString &portsDir, const QList<SerialDevice> &devices)
{
    const QString device = deviceForPort(port, portsDir);
    const QFileInfo info(device);
    // An entry whose adapter is unplugged: named by where it leads.
    if (hasEntry(port, portsDir) && !info.exists()) {
        const QString target = info.symLinkTarget();
        return QFileInfo(target.isEmpty() ? device : target).fileName() +
               QStringLiteral(" (not present)");
    }
    const QString builtIn = QStringLiteral("COM%1").arg(port);
    for (const SerialDevice &d : devices) {
        if (!leadsTo(port, portsDir, d))
            continue;
        // On Windows the name is the COM number the row already says.
        const bool nameSaid = d.name.compare(builtIn, Qt::CaseInsensitive) == 0;
        if (d.description.isEmpty())
            return nameSaid ? QString() : d.name;
        return nameSaid ? d.description : QStringLiteral("%1 (%2)").arg(d.name, d.description);
    }
    if (device.compare(builtIn, Qt::CaseInsensitive) == 0)
        return QString();
    return QFileInfo(canonical(device)).fileName();
}

int portLeadingTo(const SerialDevice &device, const QString &portsDir)
{
    for (int port = FirstPort; port <= LastPort; ++port) {
        if (leadsTo(port, portsDir, device))
            return port;
    }
    return 0;
}

int freePort(const QList<SerialDevice> &devices, const QString &portsDir)
{
    for (int port = FirstPort; port <= LastPort; ++port) {
        if (hasEntry(port, portsDir))
            continue;
        if (std::none_of(devices.begin(), devices.end(),
                         [&](const SerialDevice &d) { return leadsTo(port, portsDir, d); }))
            return port;
    }
    return 0;
}

} // namespace hv::link
