// SPDX-License-Identifier: MIT
#include "eventlog.h"

#include "logsink.h"

namespace hv::eventlog {

namespace {

qint64 epochMs(std::chrono::system_clock::time_point t)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

QString kindTag(Kind kind)
{
    switch (kind) {
    case Kind::Info:
        return QStringLiteral("info");
    case Kind::Warning:
        return QStringLiteral("WARN");
    case Kind::Wire:
        return QStringLiteral("wire");
    }
    return QString();
}

// One entry is one line of the file whatever its text holds, so the file can be read (and
// rotated, and searched) line by line.
QString oneLine(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
            continue;
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            out += QStringLiteral(" | ");
        else if (c.category() == QChar::Other_Control)
            out += QLatin1Char(' ');
        else
            out += c;
    }
    return out;
}

} // namespace

bool shows(View view, Kind kind)
{
    switch (view) {
    case View::All:
        return true;
    case View::Warnings:
        return kind == Kind::Warning;
    case View::Wire:
        return kind == Kind::Wire;
    }
    return true;
}

QString Entry::line() const
{
    return utc.toString(Qt::ISODateWithMs) + QLatin1Char(' ') + local.toString(Qt::ISODate) +
           (origin == Origin::Panel ? QStringLiteral(" panel ") : QStringLiteral(" feed ")) +
           (port.isEmpty() ? QStringLiteral("-") : oneLine(port)) + QLatin1Char(' ') +
           kindTag(kind) + QLatin1Char(' ') + oneLine(text);
}

EventLog::EventLog(Origin origin, std::size_t bound, QObject *parent)
    : QObject(parent)
    , m_origin(origin)
    , m_bound(bound == 0 ? 1 : bound)
    , m_now([] { return std::chrono::system_clock::now(); })
{}

EventLog::~EventLog() = default;

void EventLog::add(Kind kind, const QString &text)
{
    append(kind, text, true);
}

void EventLog::append(Kind kind, const QString &text, bool toSink)
{
    const qint64 ms = epochMs(m_now());
    Entry e;
    e.number = ++m_numbered;
    e.utc = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
    e.local = QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime);
    // The offset as it was then: a later change of zone or daylight saving must not move it.
    e.local.setOffsetFromUtc(e.local.offsetFromUtc());
    e.kind = kind;
    e.origin = m_origin;
    e.port = m_port;
    e.text = text;

    if (m_entries.size() >= m_bound)
        m_entries.pop_front();
    m_entries.push_back(e);

    // Written before listeners hear of it, so a line a listener adds follows it in the file as
    // in memory; they get the local copy, which a line they add cannot push out of the ring.
    const Status written = toSink && m_sink ? m_sink->write(e.line()) : Status::success();
    emit added(e);

    if (!toSink || !m_sink)
        return;
    if (!written.ok() && !m_sinkFailing) {
        // Once per spell of failures: a full disk must not turn every line into two.
        m_sinkFailing = true;
        const QString said =
            tr("The log file cannot be written (%1); the log is kept in memory only")
                .arg(written.description());
        append(Kind::Warning, said, false);
        emit sinkChanged(false, said);
    } else if (written.ok() && m_sinkFailing) {
        m_sinkFailing = false;
        const QString said = tr("The log file is written again");
        append(Kind::Info, said, true);
        emit sinkChanged(true, said);
    }
}

} // namespace hv::eventlog
