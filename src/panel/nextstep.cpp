// SPDX-License-Identifier: MIT
#include "panel/nextstep.h"

#include "link/portmap.h"

#include <QRegularExpression>

namespace hv::panel {

namespace {

bool says(const QString &text, const char *words)
{
    return text.contains(QLatin1String(words), Qt::CaseInsensitive);
}

} // namespace

QString portNextStep(const QString &failure)
{
    // Every port message begins "ComN (device): "; the rest is the system's words or ours.
    static const QRegularExpression labelled(QStringLiteral("^Com(\\d+) \\((.*?)\\): (.*)$"),
                                             QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = labelled.match(failure);
    if (!m.hasMatch())
        return QObject::tr("Pick a port in the Serial Port list.");
    const QString port = QStringLiteral("Com") + m.captured(1);
    const QString device = m.captured(2);
    const QString what = m.captured(3);
    const QString pickAgain = QObject::tr("then pick %1 again in the Serial Port list").arg(port);

    if (says(what, "open the port again"))
        return {}; // it says what to do already
    if (says(what, "is not open"))
        return QObject::tr("Pick %1 again in the Serial Port list to open it.").arg(port);
    if (says(what, "in use by"))
        return QObject::tr("Close that program, %1.").arg(pickAgain);
#ifdef Q_OS_WIN
    if (says(what, "access is denied"))
        return QObject::tr("Close the program that holds %1, %2.").arg(port.toUpper(), pickAgain);
    if (says(what, "cannot find the file"))
        return QObject::tr("Plug the adapter in and look up its COM number in Device Manager, "
                           "then pick that port in the Serial Port list.");
#else
    if (says(what, "dialout group") || says(what, "permission denied"))
        return QObject::tr("Join the dialout group (sudo adduser $USER dialout) and log in again, "
                           "%1.")
            .arg(pickAgain);
    if (says(what, "no such file or directory")) {
        // The user's own entry for the port leads nowhere; the default device is simply absent.
        const QString entry = link::defaultPortsDir() + QStringLiteral("/com") + m.captured(1);
        if (device == entry)
            return QObject::tr("Plug the adapter in, or point the ports link at it (ln -sf "
                               "/dev/serial/by-id/<adapter> %1), %2.")
                .arg(entry, pickAgain);
        return QObject::tr("Plug the adapter in, or make the ports link for it (ln -sf "
                           "/dev/serial/by-id/<adapter> %1), %2.")
            .arg(entry, pickAgain);
    }
    if (says(what, "inappropriate ioctl") || says(what, "not a tty"))
        return QObject::tr("%1 is not a serial port: point the ports link at the adapter's "
                           "device, %2.")
            .arg(device, pickAgain);
#endif
    // A device that went away, a hang-up, an input/output error or anything else.
    return QObject::tr("Check the cable and the adapter, %1.").arg(pickAgain);
}

QString savingNextStep(const QString &why)
{
    const QString thenAgain = QObject::tr("then change a setting again to store them all");
    if (says(why, "space") || says(why, "quota"))
        return QObject::tr("Free some space on that disk, %1.").arg(thenAgain);
    if (says(why, "read-only") || says(why, "permission") || says(why, "access"))
        return QObject::tr("Make the file and its folder writable for your user, %1.")
            .arg(thenAgain);
    return QObject::tr("Check that the folder exists and can be written, %1.").arg(thenAgain);
}

QString withPortNextStep(const QString &failure)
{
    const QString step = portNextStep(failure);
    return step.isEmpty() ? failure : failure + QLatin1Char('\n') + step;
}

} // namespace hv::panel
