// SPDX-License-Identifier: MIT
#include "qtseriallink.h"

#include "linecheck.h"
#include "portmap.h"
#include "seriallatency.h"

#include <QFileInfo>

#ifdef Q_OS_UNIX
#include "portdevice.h"
#include "portlock.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#endif

namespace hv::link {

namespace {

// At 9600 baud this holds about a second of input; more waits in the driver, never dropped.
constexpr qint64 ReadBufferSize = 1024;

QString labelFor(int port, const QString &device)
{
    return QStringLiteral("Com%1 (%2)").arg(QString::number(port), device);
}

QString withLabel(const QString &label, const QString &description)
{
    return label + QStringLiteral(": ") + description;
}

#ifdef Q_OS_UNIX
QString inUse(const PortLock &lock)
{
    const QString by = QStringLiteral("the port is in use by process %1").arg(lock.holder);
    return lock.holderName.isEmpty() ? by : by + QStringLiteral(" (%1)").arg(lock.holderName);
}

// Refuses a device another program holds; clears a lock left by a program that has ended, as
// serial programs do, since QSerialPort would stay locked out by a fresh one.
Status claimLock(const QString &label, const QString &device)
{
    const PortLock lock = portLock(device);
    if (!lock.exists || lock.holder == 0)
        return Status::success();
    if (lock.holderRuns)
        return Status::failure(withLabel(label, inUse(lock)));
    QFile stale(lock.file);
    if (stale.remove())
        return Status::success();
    return Status::failure(withLabel(
        label, QStringLiteral("the lock file %1 is left over from process %2, which has ended, "
                              "and cannot be removed (%3); remove it and open the port again")
                   .arg(lock.file)
                   .arg(lock.holder)
                   .arg(stale.errorString())));
}

QString notASerialPort(const QString &device)
{
    return QStringLiteral("%1 is not a serial port").arg(device);
}

// A program that opened the device without a lock file (a forgotten cat, a terminal session)
// would share the line with the panel, each losing the bytes the other reads; Qt's exclusive
// mode keeps out only those who come later.
Status refuseEarlierHolder(const QString &label, const QString &device)
{
    const QList<PortHolder> holders = portHolders(device);
    if (holders.isEmpty())
        return Status::success();
    const PortHolder &first = holders.first();
    const QString in = QStringLiteral("the port is open in process %1").arg(first.pid);
    return Status::failure(
        withLabel(label, first.name.isEmpty() ? in : in + QStringLiteral(" (%1)").arg(first.name)));
}

// What a refused open means for the user, in place of Qt's "Permission error" for all of it.
QString openFailure(const QSerialPort &serial, const QString &device)
{
    const QString words = serial.errorString();
    // A character device that is no terminal (/dev/null, say) fails the first terminal call.
    if (words == QString::fromLocal8Bit(std::strerror(ENOTTY)))
        return notASerialPort(device);
    if (serial.error() != QSerialPort::PermissionError)
        return words;
    const PortLock lock = portLock(device);
    if (lock.holderRuns)
        return inUse(lock);
    if (lock.exists)
        return QStringLiteral("the port is in use by another program (lock file %1)")
            .arg(lock.file);
    // Qt words the device's own refusals as the system does.
    if (words == QString::fromLocal8Bit(std::strerror(EBUSY)))
        return QStringLiteral("the port is in use by another program (%1)").arg(words);
#ifdef Q_OS_LINUX
    if (words == QString::fromLocal8Bit(std::strerror(EACCES)))
        return words + QStringLiteral("; your user needs to be in the dialout group");
#endif
    return words;
}
#endif

} // namespace

QtSerialLink::QtSerialLink(QString portsDir, QObject *parent)
    : SerialLink(parent)
    , m_portsDir(std::move(portsDir))
    , m_serial(this)
{
    m_serial.setBaudRate(QSerialPort::Baud9600);
    m_serial.setDataBits(QSerialPort::Data8);
    m_serial.setParity(QSerialPort::NoParity);
    m_serial.setStopBits(QSerialPort::OneStop);
    // Frames carry 0x11 and 0x13 as data, so XON/XOFF must stay off.
    m_serial.setFlowControl(QSerialPort::NoFlowControl);
    // Caps one read chunk only: when it is full Qt stops reading and the bytes wait in the
    // driver until onReadyRead() drains it, which it does completely every time.
    m_serial.setReadBufferSize(ReadBufferSize);

    connect(&m_serial, &QSerialPort::readyRead, this, &QtSerialLink::onReadyRead);
    connect(&m_serial, &QSerialPort::errorOccurred, this, &QtSerialLink::onError);
}

QtSerialLink::~QtSerialLink()
{
    // Closing here, before members go, keeps errorOccurred from reaching a half-destroyed link.
    disconnect(&m_serial, nullptr, this, nullptr);
    if (m_serial.isOpen())
        m_serial.close();
}

void QtSerialLink::setPortNumber(int port)
{
    // The open port keeps its number, so warnings about it keep naming the right device.
    if (m_serial.isOpen())
        return;
    if (port != m_port)
        m_keptEntry.clear();
    m_port = port;
}

QString QtSerialLink::portLabel() const
{
    const QString device = m_serial.isOpen() ? m_openDevice : entryToOpen();
    return labelFor(m_port, device);
}

QString QtSerialLink::entryToOpen() const
{
    return m_keptEntry.isEmpty() ? deviceForPort(m_port, m_portsDir) : m_keptEntry;
}

QString QtSerialLink::missingEntry() const
{
    if (m_serial.isOpen() || m_keptEntry.isEmpty())
        return QString();
    const QFileInfo entry(m_keptEntry);
    return entry.exists() || entry.isSymLink() ? QString() : m_keptEntry;
}

bool QtSerialLink::isOpen() const
{
    return m_serial.isOpen();
}

Status QtSerialLink::open()
{
    if (m_serial.isOpen())
        return Status::failure(withLabel(portLabel(), QStringLiteral("the port is already open")));

    const QString entry = entryToOpen();
    const QString label = labelFor(m_port, entry);
#ifdef Q_OS_UNIX
    // QSerialPort names its lock after the path it opens: through the entry's link it would
    // miss the lock another program holds on the device itself.
    const QString device = resolvedDevice(entry);
    // Refused unopened: a FIFO would be opened as one, a socket would fail with a puzzle.
    if (isNoSerialLine(device))
        return Status::failure(withLabel(label, notASerialPort(device)));
    if (const Status claimed = claimLock(label, device); !claimed.ok())
        return claimed;
    if (const Status alone = refuseEarlierHolder(label, device); !alone.ok())
        return alone;
    m_serial.setPortName(device);
    if (!m_serial.open(QIODevice::ReadWrite))
        return Status::failure(withLabel(label, openFailure(m_serial, device)));
    // Frames are stamped as their last byte arrives: the driver must not hold bytes back.
    const LowLatencyResult fast = requestLowLatency(static_cast<int>(m_serial.handle()));
    m_adapterHint = fast.outcome == LowLatencyResult::Failed ? fast.error : QString();
    const QString timer = latencyTimerHint(device);
    if (!timer.isEmpty())
        m_adapterHint += (m_adapterHint.isEmpty() ? QString() : QStringLiteral("\n")) + timer;
#else
    m_serial.setPortName(entry);
    if (!m_serial.open(QIODevice::ReadWrite))
        return Status::failure(withLabel(label, m_serial.errorString()));
#endif
    m_openDevice = entry;
    if (entry == portEntry(m_port, m_portsDir))
        m_keptEntry = entry;
    return Status::success();
}

void QtSerialLink::close()
{
    if (m_serial.isOpen())
        m_serial.close();
    m_openDevice.clear();
    m_adapterHint.clear();
}

Status QtSerialLink::discardInput()
{
    if (!m_serial.isOpen())
        return Status::failure(withLabel(portLabel(), QStringLiteral("the port is not open")));
    if (!m_serial.clear(QSerialPort::Input))
        return Status::failure(withLabel(portLabel(), m_serial.errorString()));
    return Status::success();
}

Status QtSerialLink::write(const QByteArray &bytes)
{
    if (!m_serial.isOpen())
        return Status::failure(withLabel(portLabel(), QStringLiteral("the port is not open")));
    // QSerialPort queues the bytes and sends them from the event loop; nothing here waits.
    const qint64 queued = m_serial.write(bytes);
    if (queued != bytes.size())
        return Status::failure(withLabel(portLabel(), m_serial.errorString()));
    return Status::success();
}

void QtSerialLink::onReadyRead()
{
    const QByteArray bytes = m_serial.readAll();
    if (!bytes.isEmpty())
        emit received(bytes);
}

void QtSerialLink::onError(QSerialPort::SerialPortError error)
{
    if (!m_serial.isOpen())
        return;
    const ErrorMeaning meaning = meaningOf(error, lineState(m_serial.handle()));
    if (meaning == ErrorMeaning::NotReading)
        return;
    if (meaning == ErrorMeaning::NothingRead) {
        m_serial.clearError();
        return;
    }
    // A vanished device keeps the read notifier firing forever; closing at once stops it and
    // frees the descriptor, so the loss is reported exactly once.
    const QString label = portLabel();
    const QString description = meaning == ErrorMeaning::HungUp
                                    ? QStringLiteral("the device hung up")
                                    : m_serial.errorString();
    close();
    emit lost(withLabel(label, description));
}

} // namespace hv::link
