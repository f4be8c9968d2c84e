// SPDX-License-Identifier: MIT
#include "systemseriallink.h"

#include "linecheck.h"
#include "portmap.h"
#include "seriallatency.h"
#ifdef Q_OS_LINUX
#include "rtkit.h"
#endif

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
// mode keeps out only those who come later. "pid (name)" of the first, empty when none.
QString firstHolderOf(const QString &device)
{
    const QList<PortHolder> holders = portHolders(device);
    if (holders.isEmpty())
        return QString();
    const PortHolder &first = holders.first();
    const QString pid = QString::number(first.pid);
    return first.name.isEmpty() ? pid : pid + QStringLiteral(" (%1)").arg(first.name);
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

#ifdef Q_OS_LINUX
// What the reader has once rtkit answered: rtkit's grant, or why neither way worked.
ReaderPriority afterRtkit(const ReaderPriority &own, const ReaderPriority &rtkit)
{
    if (rtkit.realtime())
        return rtkit;
    return {ReaderPriority::Kind::Normal, {}, own.why + QStringLiteral("; ") + rtkit.why};
}
#endif

} // namespace

SystemSerialLink::SystemSerialLink(QString portsDir, QObject *parent)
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
    connect(&m_serial, &QSerialPort::errorOccurred, this, &SystemSerialLink::onError);
}

SystemSerialLink::~SystemSerialLink()
{
    // Closing here, before members go, keeps errorOccurred from reaching a half-destroyed link.
    disconnect(&m_serial, nullptr, this, nullptr);
    close();
    // A request to rtkit still out hands its answer to this object: it must end first. The
    // window has gone by now; only the program's exit waits.
    if (m_rtkit.joinable())
        m_rtkit.join();
}

void SystemSerialLink::setPortNumber(int port)
{
    // The open port keeps its number, so warnings about it keep naming the right device.
    if (isOpen())
        return;
    if (port != m_port)
        m_keptEntry.clear();
    m_port = port;
}

QString SystemSerialLink::portLabel() const
{
    const QString device = isOpen() ? m_openDevice : entryToOpen();
    return labelFor(m_port, device);
}

QString SystemSerialLink::entryToOpen() const
{
    return m_keptEntry.isEmpty() ? deviceForPort(m_port, m_portsDir) : m_keptEntry;
}

QString SystemSerialLink::missingEntry() const
{
    if (isOpen() || m_keptEntry.isEmpty())
        return QString();
    const QFileInfo entry(m_keptEntry);
    return entry.exists() || entry.isSymLink() ? QString() : m_keptEntry;
}

bool SystemSerialLink::isOpen() const
{
#ifdef Q_OS_WIN
    return !m_openDevice.isEmpty();
#else
    return m_serial.isOpen();
#endif
}

QString SystemSerialLink::readerPriority() const
{
    return isOpen() ? m_priority.text() : QString();
}

void SystemSerialLink::lookAheadForHolders(int port)
{
#ifdef Q_OS_UNIX
    const QString device = resolvedDevice(deviceForPort(port, m_portsDir));
    m_holderLook.reset(); // a look still running is waited for
    m_holderLook = HolderLook{device, std::chrono::steady_clock::now(),
                              std::async(std::launch::async, firstHolderOf, device)};
#else
    Q_UNUSED(port)
#endif
}

bool SystemSerialLink::lookAheadDone() const
{
    return !m_holderLook ||
           m_holderLook->first.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

#ifdef Q_OS_UNIX
QString SystemSerialLink::firstHolder(const QString &device)
{
    std::optional<HolderLook> look;
    look.swap(m_holderLook);
    // Older than that, a program may have opened the device since: look again. A holder
    // found may have let go since: only "none" is taken as it stands.
    if (look && look->device == device &&
        std::chrono::steady_clock::now() - look->started < LookAheadLasts) {
        if (const QString first = look->first.get(); first.isEmpty())
            return first;
    }
    look.reset();
    return firstHolderOf(device);
}
#endif

Status SystemSerialLink::open()
{
    if (isOpen())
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
    if (const QString holder = firstHolder(device); !holder.isEmpty())
        return Status::failure(
            withLabel(label, QStringLiteral("the port is open in process %1").arg(holder)));
    m_serial.setPortName(device);
    // Qt only writes: the reader thread reads, and a second reader would take bytes from it.
    if (!m_serial.open(QIODevice::WriteOnly))
        return Status::failure(withLabel(label, openFailure(m_serial, device)));
    // Frames are stamped as their last byte arrives: the driver must not hold bytes back.
    const LowLatencyResult fast = requestLowLatency(static_cast<int>(m_serial.handle()));
    m_adapterHint = fast.outcome == LowLatencyResult::Failed ? fast.error : QString();
    const QString timer = latencyTimerHint(device);
    if (!timer.isEmpty())
        m_adapterHint += (m_adapterHint.isEmpty() ? QString() : QStringLiteral("\n")) + timer;
    ++m_session;
    if (const Status reading = m_reader.start(static_cast<int>(m_serial.handle()), device,
                                              link::byteTime(m_serial), readerEvents());
        !reading.ok()) {
        m_serial.close();
        m_adapterHint.clear();
        return Status::failure(withLabel(label, reading.description()));
    }
#else
    ++m_session;
    if (const Status opened = m_reader.open(entry, readerEvents()); !opened.ok())
        return Status::failure(withLabel(label, opened.description()));
#endif
    m_openDevice = entry;
    if (entry == portEntry(m_port, m_portsDir))
        m_keptEntry = entry;
    m_priority = m_reader.priority();
#ifdef Q_OS_LINUX
    if (!m_priority.realtime() && m_rtkitAsk == RtkitAsk::AtOpen)
        m_priority = afterRtkit(m_priority, link::askRtkit(m_reader.threadId(), m_rtkitBus()));
    else if (!m_priority.realtime() && m_rtkitAsk == RtkitAsk::OnFirstBytes) {
        m_priority.kind = ReaderPriority::Kind::Asking;
    }
#endif
    emit readerPriorityChanged();
    return Status::success();
}

void SystemSerialLink::close()
{
    // What the reader or rtkit still hands over belongs to this session: it is dropped. A
    // request to rtkit still out is not waited for (rtkit may take seconds to answer, and the
    // window would stand still meanwhile): its answer finds the session over.
    ++m_session;
    m_reader.stop();
    if (m_serial.isOpen())
        m_serial.close();
    const bool wasOpen = !m_openDevice.isEmpty();
    m_openDevice.clear();
    m_adapterHint.clear();
    m_priority = {};
    if (wasOpen)
        emit readerPriorityChanged();
}

Status SystemSerialLink::discardInput()
{
    if (!isOpen())
        return Status::failure(withLabel(portLabel(), QStringLiteral("the port is not open")));
    if (const Status dropped = m_reader.discard(); !dropped.ok())
        return Status::failure(withLabel(portLabel(), dropped.description()));
    return Status::success();
}

Status SystemSerialLink::write(const QByteArray &bytes)
{
    if (!isOpen())
        return Status::failure(withLabel(portLabel(), QStringLiteral("the port is not open")));
#ifdef Q_OS_WIN
    if (const Status queued = m_reader.write(bytes); !queued.ok())
        return Status::failure(withLabel(portLabel(), queued.description()));
#else
    // QSerialPort queues the bytes and sends them from the event loop; nothing here waits.
    const qint64 queued = m_serial.write(bytes);
    if (queued != bytes.size())
        return Status::failure(withLabel(portLabel(), m_serial.errorString()));
#endif
    return Status::success();
}

ReaderEvents SystemSerialLink::readerEvents()
{
    // Called on the reader's thread: each read goes to this object's thread as one event, bytes
    // and stamp together.
    const quint64 session = m_session;
    return {[this, session](const QByteArray &bytes, const ReadStamp &stamp, quint64 round) {
                QMetaObject::invokeMethod(
                    this, [=] { deliver(bytes, stamp, session, round); }, Qt::QueuedConnection);
            },
            [this, session](const QString &description) {
                QMetaObject::invokeMethod(
                    this, [=] { readerFailed(description, session); }, Qt::QueuedConnection);
            }};
}

void SystemSerialLink::deliver(const QByteArray &bytes, const ReadStamp &stamp, quint64 session,
                               quint64 round)
{
    // Read before a discard, or by a reader since closed: not for whoever listens now.
    if (session != m_session || round != m_reader.round() || !isOpen())
        return;
    if (m_priority.kind == ReaderPriority::Kind::Asking)
        startRtkitRequest();
    emit received(bytes, stamp);
}

void SystemSerialLink::readerFailed(const QString &description, quint64 session)
{
    if (session != m_session || !isOpen())
        return;
    const QString label = portLabel();
    close();
    emit lost(withLabel(label, description));
}

void SystemSerialLink::startRtkitRequest()
{
#ifdef Q_OS_LINUX
    // One request at a time. One for a session since closed may still be out: once it has
    // ended, the next bytes ask again.
    if (m_rtkit.joinable())
        return;
    const quint64 session = m_session;
    const long long tid = m_reader.threadId();
    m_rtkit = std::thread([this, session, tid, bus = m_rtkitBus] {
        const ReaderPriority asked = link::askRtkit(tid, bus());
        QMetaObject::invokeMethod(
            this, [=] { rtkitAnswered(asked, session); }, Qt::QueuedConnection);
    });
#endif
}

void SystemSerialLink::rtkitAnswered(const ReaderPriority &priority, quint64 session)
{
#ifdef Q_OS_LINUX
    // Its last act was to hand this over.
    m_rtkit.join();
    if (session != m_session)
        return;
    if (m_priority.kind != ReaderPriority::Kind::Asking)
        return;
    m_priority = afterRtkit(m_priority, priority);
    emit readerPriorityChanged();
#else
    Q_UNUSED(priority);
    Q_UNUSED(session);
#endif
}

void SystemSerialLink::onError(QSerialPort::SerialPortError error)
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
