// SPDX-License-Identifier: MIT
#pragma once

#include <QDateTime>
#include <QMetaType>
#include <QObject>
#include <QString>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>

namespace hv::eventlog {

class LogSink;

// What a line is: routine news, something the user should look at, or bytes on the line.
enum class Kind { Info, Warning, Wire };

// The Log window's choice of lines.
enum class View { All, Warnings, Wire };
bool shows(View view, Kind kind);

// Which program wrote a line: the window or the headless feed.
enum class Origin { Panel, Feed };

// One line of the log, stamped with the PC's clock when it was added.
struct Entry
{
    std::uint64_t number = 0; // counts from 1 over the whole run, gaps never
    QDateTime utc;            // the PC's UTC, to the millisecond
    QDateTime local;          // the same instant in the PC's zone, with its offset then
    Kind kind = Kind::Info;
    Origin origin = Origin::Panel;
    QString port; // "Com3"; empty before a port is chosen
    QString text; // may hold line breaks (a box's text with its detail)

    // The line as the file, the Log window, a copy and the feed's standard error show it:
    // "2025-03-09T13:08:05.123Z 2025-03-09T14:08:05+01:00 panel Com3 WARN text", always one
    // line (breaks become " | ").
    QString line() const;
};

// What happened, for the user and for a support call: the last lines in memory (a bounded
// ring), every line also handed to a sink (the log file) when there is one. A sink that fails
// is reported once, in the log itself, and the log carries on in memory.
class EventLog : public QObject
{
    Q_OBJECT
public:
    // About a week of ordinary use (a line a minute for the frame counts, plus commands and
    // reports), or some hours of the wire view's line a second, in a few megabytes; older
    // history stays in the file.
    static constexpr std::size_t DefaultBound = 10000;
    using SystemNow = std::function<std::chrono::system_clock::time_point()>;

    explicit EventLog(Origin origin, std::size_t bound = DefaultBound, QObject *parent = nullptr);
    ~EventLog() override;

    // Where lines also go; not owned; null: memory only.
    void setSink(LogSink *sink) { m_sink = sink; }
    // The PC's clock the stamps are read from; tests pin it.
    void setSystemNow(SystemNow now) { m_now = std::move(now); }
    std::chrono::system_clock::time_point now() const { return m_now(); }
    // The port the next lines name.
    void setPort(const QString &label) { m_port = label; }
    QString port() const { return m_port; }

    void add(Kind kind, const QString &text);
    void info(const QString &text) { add(Kind::Info, text); }
    void warning(const QString &text) { add(Kind::Warning, text); }
    void wire(const QString &text) { add(Kind::Wire, text); }

    // The sink is failing: the lines since the last report of it went to memory only.
    bool sinkFailing() const { return m_sinkFailing; }

    // Oldest first; never more than bound() of them.
    const std::deque<Entry> &entries() const { return m_entries; }
    std::size_t bound() const { return m_bound; }
    Origin origin() const { return m_origin; }

signals:
    // A line was added (and the oldest may have left the ring).
    void added(const hv::eventlog::Entry &entry);
    // The sink began to fail (`writing` false) or took lines again; `text` is the log's line
    // saying so. Once per change, for whoever tells the user besides the log.
    void sinkChanged(bool writing, const QString &text);

private:
    void append(Kind kind, const QString &text, bool toSink);

    const Origin m_origin;
    const std::size_t m_bound;
    SystemNow m_now;
    LogSink *m_sink = nullptr;
    bool m_sinkFailing = false;
    QString m_port;
    std::uint64_t m_numbered = 0;
    std::deque<Entry> m_entries;
};

} // namespace hv::eventlog

Q_DECLARE_METATYPE(hv::eventlog::Entry)
