// SPDX-License-Identifier: MIT
#pragma once

#include "clockcore.h"
#include "commandparser.h"
#include "faultinjector.h"
#include "portlink.h"
#include "serialline.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <random>

namespace hv::clocksim {

struct SimulatorStats
{
    int commandsReceived = 0;
    int commandsAccepted = 0;
    int unparsable = 0;
    int dumpsSent = 0;
    int framesWithheld = 0; // silent, or the line was down
};

// The whole clock on a line: answers commands, sends a time frame on every host second, and
// misbehaves on request. Runs on the caller's event loop, next to a panel if need be.
class ClockSimulator : public QObject
{
    Q_OBJECT
public:
    explicit ClockSimulator(int model = 0, std::uint32_t seed = 1, QObject *parent = nullptr);
    ~ClockSimulator() override;

    // The line: our own raw pty, a serial device, or an fd opened by the caller (a pty master).
    bool openPty(QString *error = nullptr);
    bool openDevice(const QString &path, QString *error = nullptr);
    void attachFd(int fd, bool takeOwnership = false);
    // Makes <portsDir>/comN a link to our pty slave (portsDir empty: the panel's default folder).
    bool linkPort(int number, const QString &portsDir = QString(), QString *error = nullptr);
    QString devicePath() const { return m_line.path(); }
    QString portEntry() const { return m_link.entryPath(); }
    // What linkPort() put back for earlier runs that were killed before they could.
    QStringList portRecovered() const { return m_link.recovered(); }
    bool isLineOpen() const { return m_line.isOpen(); }

    // Time frames on every second of the clock's own time from now on.
    void start();

    void emitTimeFrameNow();
    void sendDump();
    // Bytes as if they had arrived on the line.
    void feed(const QByteArray &bytes);

    // Closes the line so the far end sees it fail; after ms a new pty (or the same device) opens.
    void disappearFor(int ms);

    ClockCore &clock() { return m_clock; }
    const ClockCore &clock() const { return m_clock; }
    FaultSettings &faults() { return m_faults.settings(); }
    void setFaults(const FaultSettings &faults) { m_faults.settings() = faults; }
    void setSilent(bool silent) { m_faults.settings().silent = silent; }
    // Milliseconds since the epoch, UTC; the real clock unless a test injects another.
    void setHostClock(std::function<qint64()> now) { m_now = std::move(now); }
    // Every outgoing time frame in the log too (off: one line per second is a lot).
    void setLogTimeFrames(bool on) { m_logTimeFrames = on; }
    const SimulatorStats &stats() const { return m_stats; }

signals:
    // A command as the clock took it, in words ("relay 1 = 62:30", "...: ignored").
    void frameReceived(const QString &words);
    void dumpSent(const QByteArray &frame);     // as built, before any fault
    void bytesWritten(const QByteArray &bytes); // one write, as it went to the line
    void logLine(const QString &line);
    void lineLost(const QString &why);
    void lineBack(const QString &path);

private:
    void onReceived(const QByteArray &bytes);
    void noteUnparsable(const ParseEvent &e);
    void sumUpGarbage();
    void endGarbageRun();
    void onTick();
    void scheduleTick();
    void send(const QByteArray &frame);
    void writeOut(const QByteArray &bytes);
    void writeNextPiece();
    void reopen();
    void log(const QString &line) { emit logLine(line); }

    ClockCore m_clock;
    CommandParser m_parser;
    FaultInjector m_faults;
    SerialLine m_line;
    PortLink m_link;
    std::mt19937 m_rng;
    std::function<qint64()> m_now;
    QTimer m_tick;
    QTimer m_pacer;
    QTimer m_comeBack;
    // A run of unparsable input: its first piece is logged in full, the rest summed up.
    QTimer m_garbageLog;
    bool m_inGarbage = false;
    qint64 m_garbageBytes = 0;
    int m_garbagePieces = 0;
    QList<QByteArray> m_pieces;
    QByteArray m_merged;
    int m_mergedFrames = 0;
    SerialLine::Kind m_lineKind = SerialLine::Kind::None;
    QString m_devicePath;
    bool m_logTimeFrames = false;
    SimulatorStats m_stats;
    qint64 m_noFixSince = 0; // host time of the first frame sent without a fix
    qint64 m_startedAt = 0;  // host time of start()
    bool m_jumped = false;
};

} // namespace hv::clocksim
