// SPDX-License-Identifier: MIT
#include "seriallatency.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sys/ioctl.h>
#if defined(__linux__)
#include <linux/serial.h>
#endif

namespace hv::link {

namespace {

#if defined(__linux__)
int readFlag(int fd, bool &lowLatency)
{
    serial_struct settings{};
    if (::ioctl(fd, TIOCGSERIAL, &settings) != 0)
        return errno;
    lowLatency = (settings.flags & ASYNC_LOW_LATENCY) != 0;
    return 0;
}

int setFlag(int fd)
{
    serial_struct settings{};
    if (::ioctl(fd, TIOCGSERIAL, &settings) != 0)
        return errno;
    settings.flags |= ASYNC_LOW_LATENCY;
    return ::ioctl(fd, TIOCSSERIAL, &settings) == 0 ? 0 : errno;
}
#else
int readFlag(int, bool &)
{
    return ENOTTY;
}

int setFlag(int)
{
    return ENOTTY;
}
#endif

// The first line of a sysfs attribute; empty when there is none.
QByteArray attribute(const QString &path)
{
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return {};
    return file.readLine(64).trimmed();
}

} // namespace

SerialDriverCalls realSerialDriverCalls()
{
    return {readFlag, setFlag};
}

QString latencyTimerHint(const QString &device, const QString &sysfsRoot)
{
    const QString resolved = QFileInfo(device).canonicalFilePath();
    const QString tty = QFileInfo(resolved.isEmpty() ? device : resolved).fileName();
    if (tty.isEmpty())
        return {};
    const QString port = sysfsRoot + QStringLiteral("/bus/usb-serial/devices/") + tty;
    bool ok = false;
    const int timerMs = attribute(port + QStringLiteral("/latency_timer")).toInt(&ok);
    if (!ok || timerMs <= 1)
        return {};
    // The rule matches on the driver that made the attribute; ftdi_sio is the one that does.
    QString driver =
        QFileInfo(QFileInfo(port + QStringLiteral("/driver")).symLinkTarget()).fileName();
    if (driver.isEmpty())
        driver = QStringLiteral("ftdi_sio");
    return QCoreApplication::translate(
               "hv::link::SerialLatency",
               "The USB serial adapter %1 (%2) holds received bytes for up to %3 ms before "
               "passing them on (its latency timer), so a time frame can reach the PC that much "
               "late. This udev rule sets the timer to 1 ms whenever the adapter is plugged in; "
               "save it as /etc/udev/rules.d/99-horavane3-latency.rules, then plug the adapter in "
               "again:\n%4")
        .arg(tty, driver, QString::number(timerMs),
             QStringLiteral("ACTION==\"add\", SUBSYSTEM==\"usb-serial\", DRIVER==\"%1\", "
                            "ATTR{latency_timer}=\"1\"")
                 .arg(driver));
}

} // namespace hv::link
