// SPDX-License-Identifier: MIT
#include "clocksimulator.h"

#include "configfolder.h"

#include <QDateTime>

#include <chrono>

namespace hv::clocksim {

namespace {

// Plays a clock on a serial line, driven by timers on the event loop. Each tick builds a time
// payload, passes its frame to send() and sets the next tick. send() damages the frame, holds it
// until enough frames are merged, perhaps cuts the result into pieces and hands it to writeOut().
// Incoming bytes go through the parser to the clock core, and a dump request is answered over the
// same send() path. A line must be opened or attached before frames can leave; until then they are
// counted as withheld. After disappearFor() closes the line, reopen() retries until it is back.
constexpr int kPieceGapMs = 15;
constexpr int kRetryMs = 1000;
// While noise goes on, one line of the log sums it up this often.
constexpr int kGarbageSumMs = 1000;

} // namespace

// The fault generator has its own seed derived from the same number, so both sequences repeat with
// it and turning a fault on leaves the satellite draws unchanged.
ClockSimulator::ClockSimulator(int model, std::uint32_t seed, QObject *parent)
    : QObject(parent)
    , m_clock(model)
    , m_faults(seed ^ 0x9E3779B9u)
    , m_rng(seed)
    , m_now([] { return QDateTime::currentMSecsSinceEpoch(); })
{
    // Single shot, because scheduleTick() works out each wait anew and a late tick then adds no
    // drift.
    m_tick.setSingleShot(true);
    // Qt's default coarse timer may be off by 5 percent, up to 50 ms in a second.
    m_tick.setTimerType(Qt::PreciseTimer);
    connect(&m_tick, &QTimer::timeout, this, &ClockSimulator::onTick);
    m_pacer.setInterval(kPieceGapMs);
    connect(&m_pacer, &QTimer::timeout, this, &ClockSimulator::writeNextPiece);
    m_comeBack.setSingleShot(true);
    connect(&m_comeBack, &QTimer::timeout, this, &ClockSimulator::reopen);
    m_garbageLog.setSingleShot(true);
    m_garbageLog.setInterval(kGarbageSumMs);
    connect(&m_garbageLog, &QTimer::timeout, this, [this] {
        // Quiet for a whole interval: the run is over. Else it goes on, summed up so far.
        const bool goesOn = m_garbagePieces > 0;
        // goesOn is read before this call, which zeroes the counter.
        sumUpGarbage();
        m_inGarbage = goesOn;
        if (goesOn)
            m_garbageLog.start();
    });
    connect(&m_line, &SerialLine::received, this, &ClockSimulator::onReceived);
    connect(&m_line, &SerialLine::failed, this,
            [this](const QString &why) { log(QStringLiteral("line: %1").arg(why)); });
}

ClockSimulator::~ClockSimulator() = default;

bool ClockSimulator::openPty(QString *error)
{
    QString why;
    if (!m_line.openPty(&why)) {
        if (error)
            *error = why;
        return false;
    }
    // Set only on success; reopen() chooses by it how to open the line again.
    m_lineKind = SerialLine::Kind::OwnPty;
    return true;
}

bool ClockSimulator::openDevice(const QString &path, QString *error)
{
    QString why;
    if (!m_line.openDevice(path, &why)) {
        if (error)
            *error = why;
        return false;
    }
    m_lineKind = SerialLine::Kind::Device;
    m_devicePath = path;
    return true;
}

void ClockSimulator::attachFd(int fd, bool takeOwnership)
{
    m_line.attach(fd, takeOwnership);
    m_lineKind = SerialLine::Kind::Attached;
}

// Needs openPty() first, since the link points at that terminal's path; a device or an attached fd
// is refused.
bool ClockSimulator::linkPort(int number, const QString &portsDir, QString *error)
{
    QString why;
    if (m_line.kind() != SerialLine::Kind::OwnPty)
        why = QStringLiteral("a port link needs the simulator's own pseudo-terminal");
    else if (m_link.point(portsDir.isEmpty() ? defaultPortsDir() : portsDir, number, m_line.path(),
                          &why))
        return true;
    if (error)
        *error = why;
    return false;
}

void ClockSimulator::start()
{
    // Both jumpAfterSeconds and stuckAfterSeconds count from here.
    m_startedAt = m_now();
    scheduleTick();
}

void ClockSimulator::scheduleTick()
{
    // Just past the next whole second of the clock's own time: a clock set a fraction of a
    // second off sends its frames that much off the host's seconds.
    const qint64 now = QDateTime::currentMSecsSinceEpoch() + m_clock.offsetMs();
    // The double modulo keeps the remainder within 0 to 999 even for a negative time. With the
    // host at .900 and an offset of 250 ms, now ends in 150 and the wait is 851 ms, 1 ms past the
    // clock's second.
    m_tick.start(int(1000 - (now % 1000 + 1000) % 1000) + 1);
}

void ClockSimulator::onTick()
{
    // Of the four equally likely draws, one steps down, one steps up and two change nothing.
    const auto r = std::uint32_t(m_rng() % 4);
    m_clock.wanderSatellites(r == 0 ? -1 : r == 1 ? 1 : 0);
    emitTimeFrameNow();
    scheduleTick();
}

void ClockSimulator::emitTimeFrameNow()
{
    qint64 now = m_now();
    const FaultSettings &f = m_faults.settings();
    if (!m_jumped && f.jumpAfterSeconds >= 0 && now - m_startedAt >= f.jumpAfterSeconds * 1000LL) {
        m_jumped = true;
        m_clock.shift(f.jumpByMs);
        log(QStringLiteral("the clock's time moves by %1 ms").arg(f.jumpByMs));
    }
    // Without a fix the receiver counts from its epoch, 1980-01-06 00:00 UTC, since it started.
    if (m_faults.settings().noFix) {
        // The first frame without a fix starts the count: now becomes the epoch itself, and 5000
        // ms later the epoch plus 5 s.
        if (m_noFixSince == 0)
            m_noFixSince = now;
        now = QDateTime(QDate(1980, 1, 6), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch() +
              (now - m_noFixSince);
    }
    TimePayload p = m_clock.timePayload(now);
    // The host time is read again because now may hold a 1980 time, which would make the elapsed
    // time negative and keep the bits from sticking.
    if (m_now() - m_startedAt >= f.stuckAfterSeconds * 1000LL)
        m_faults.stick(p);
    const QByteArray frame = timeFrame(p);
    if (m_logTimeFrames) {
        // How far past the host's whole second the frame leaves: what a receiver of it can
        // check its own arrival stamps against.
        const qint64 past = std::chrono::duration_cast<std::chrono::microseconds>(
                                std::chrono::system_clock::now().time_since_epoch())
                                .count() %
                            1000000;
        log(QStringLiteral("tx  %1  time %2-%3-20%4 %5:%6:%7, %8 satellites, written %9 ms past "
                           "the host's second")
                .arg(hexBytes(frame))
                .arg(p[7], 2, 10, QLatin1Char('0'))
                .arg(p[6], 2, 10, QLatin1Char('0'))
                .arg(p[8], 2, 10, QLatin1Char('0'))
                .arg(p[9], 2, 10, QLatin1Char('0'))
                .arg(p[10], 2, 10, QLatin1Char('0'))
                .arg(p[5], 2, 10, QLatin1Char('0'))
                .arg(p[11])
                .arg(static_cast<double>(past) / 1000.0, 0, 'f', 3));
    }
    const int stall = m_faults.stallMs();
    if (stall == 0) {
        send(frame);
        return;
    }
    // Held up on its way: it leaves later, still before the next second's frame.
    QTimer::singleShot(stall, this, [this, frame] { send(frame); });
}

void ClockSimulator::sendDump()
{
    DumpPayload p = m_clock.dumpPayload();
    if (m_faults.settings().unfitDumps)
        makeUnfit(p);
    const QByteArray frame = dumpFrame(p);
    // Announced, logged and counted before send(), so this also covers a dump that send()
    // withholds.
    emit dumpSent(frame);
    log(QStringLiteral("tx  %1  settings dump%2")
            .arg(hexBytes(frame),
                 m_faults.settings().unfitDumps ? QStringLiteral(" (unfit values)") : QString()));
    ++m_stats.dumpsSent;
    send(frame);
}

void ClockSimulator::send(const QByteArray &frame)
{
    const FaultSettings &f = m_faults.settings();
    if (f.silent || !m_line.isOpen()) {
        ++m_stats.framesWithheld;
        return;
    }
    Damage d;
    // Each frame is damaged before merging, so garbage can also land between two merged frames.
    m_merged += m_faults.damage(frame, &d);
    if (d.any()) {
        log(QStringLiteral("fault: %1 byte(s) dropped, %2 corrupted, %3 garbage before")
                .arg(d.dropped)
                .arg(d.corrupted)
                .arg(d.garbage));
    }
    // With mergeFrames at 3, two calls return here and the third writes all three frames; 0 or
    // less acts as 1.
    if (++m_mergedFrames < std::max(1, f.mergeFrames))
        return;
    const QByteArray out = m_merged;
    m_merged.clear();
    m_mergedFrames = 0;
    // Dropped bytes can leave nothing to write.
    if (out.isEmpty())
        return;
    // While older pieces wait, even an unsplit frame joins the queue, or it would overtake them.
    if (f.split || !m_pieces.isEmpty()) {
        // Pieces leave a little apart so the far end reads them separately; order is kept.
        m_pieces += f.split ? m_faults.split(out) : QList<QByteArray>{out};
        // An idle pacer means an empty queue, so the first piece leaves at once and only the rest
        // wait for the timer.
        if (!m_pacer.isActive()) {
            writeNextPiece();
            if (!m_pieces.isEmpty())
                m_pacer.start();
        }
        return;
    }
    writeOut(out);
}

void ClockSimulator::writeNextPiece()
{
    if (!m_pieces.isEmpty())
        writeOut(m_pieces.takeFirst());
    // Checked after the write, so the pacer stops with the last piece and send() finds it idle.
    if (m_pieces.isEmpty())
        m_pacer.stop();
}

void ClockSimulator::writeOut(const QByteArray &bytes)
{
    // Queued pieces leave after send() has checked the line, so it is checked again.
    if (!m_line.isOpen())
        return;
    m_line.write(bytes);
    emit bytesWritten(bytes);
}

void ClockSimulator::feed(const QByteArray &bytes)
{
    onReceived(bytes);
}

void ClockSimulator::onReceived(const QByteArray &bytes)
{
    // One time serves all commands completed by this read.
    const qint64 now = m_now();
    for (const ParseEvent &e : m_parser.feed(bytes)) {
        if (e.kind == ParseEvent::Unparsable) {
            ++m_stats.unparsable;
            noteUnparsable(e);
            continue;
        }
        // The sum of the noise goes before the command that ended it, as on the line.
        endGarbageRun();
        ++m_stats.commandsReceived;
        ClockCore::Outcome outcome;
        // A silent clock still parses, counts and logs the command, but apply() is skipped and its
        // state stays as it was.
        if (m_faults.settings().silent) {
            outcome.words =
                QStringLiteral("code %1: not heard, the clock is silent").arg(e.command.code);
        } else {
            outcome = m_clock.apply(e.command, now);
        }
        if (outcome.accepted)
            ++m_stats.commandsAccepted;
        log(QStringLiteral("rx  %1  %2").arg(hexBytes(e.command.raw), outcome.words));
        emit frameReceived(outcome.words);
        if (outcome.dumpRequested)
            sendDump();
    }
}

void ClockSimulator::noteUnparsable(const ParseEvent &e)
{
    // Noise may come by the megabyte; logged piece by piece it would make a log several times
    // its size.
    if (!m_inGarbage) {
        m_inGarbage = true;
        log(QStringLiteral("rx  %1  unparsable: %2").arg(hexBytes(e.bytes), e.reason));
        m_garbageLog.start();
        return;
    }
    // Counts only what follows the fully logged piece. 1000 bytes of noise without FA 85 reach
    // here as ten pieces of 89 bytes: one is logged in full, nine are summed up as 801 bytes.
    m_garbageBytes += e.bytes.size();
    ++m_garbagePieces;
}

void ClockSimulator::sumUpGarbage()
{
    if (m_garbagePieces > 0)
        log(QStringLiteral("rx  and %1 more unparsable bytes in %2 pieces")
                .arg(m_garbageBytes)
                .arg(m_garbagePieces));
    m_garbageBytes = 0;
    m_garbagePieces = 0;
}

// Clearing the flag lets the next unparsable piece be logged in full again.
void ClockSimulator::endGarbageRun()
{
    sumUpGarbage();
    m_inGarbage = false;
    m_garbageLog.stop();
}

void ClockSimulator::disappearFor(int ms)
{
    // Taken before the close, for the log line below.
    const QString path = m_line.path();
    // Unsent output is discarded so that none of it turns up on the new line.
    m_pieces.clear();
    m_pacer.stop();
    m_merged.clear();
    m_mergedFrames = 0;
    // Half a command from before the gap would otherwise join the bytes that come after it.
    m_parser.reset();
    endGarbageRun();
    m_line.close();
    log(QStringLiteral("line closed%1; back in %2 ms")
            .arg(path.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(path))
            .arg(ms));
    emit lineLost(QStringLiteral("closed on purpose"));
    // Even 0 ms reopens from the event loop, after this call; calling again while the line is away
    // restarts the wait.
    m_comeBack.start(std::max(0, ms));
}

void ClockSimulator::reopen()
{
    QString why;
    bool ok = false;
    if (m_lineKind == SerialLine::Kind::Device) {
        ok = m_line.openDevice(m_devicePath, &why);
    } else {
        // An attached fd cannot be reopened: from now on the line is our own pty.
        ok = m_line.openPty(&why);
        if (ok) {
            m_lineKind = SerialLine::Kind::OwnPty;
            // The new pty may have another path, so the link must follow it; if that fails, the
            // line still counts as back.
            if (m_link.isActive() && !m_link.repoint(m_line.path(), &why))
                log(QStringLiteral("port link: %1").arg(why));
        }
    }
    if (!ok) {
        log(QStringLiteral("reopen failed (%1); trying again").arg(why));
        // Repeats every second until an open succeeds; lineBack is emitted only then.
        m_comeBack.start(kRetryMs);
        return;
    }
    log(QStringLiteral("line back: %1").arg(m_line.path()));
    emit lineBack(m_line.path());
}

} // namespace hv::clocksim
