// SPDX-License-Identifier: MIT
#include "chronyfeed.h"

#include "common/echoed.h"

#include <QCoreApplication>
#include <QFile>

#include <cerrno>
#include <utility>

namespace hv::pctime {

QString socketPathProblem(const QString &path)
{
    if (path.isEmpty())
        return QStringLiteral("no path is given");
    const qsizetype bytes = QFile::encodeName(path).size();
    if (bytes > LongestSocketPath)
        return QStringLiteral("the path is %1 bytes long; a socket's path can have at most %2")
            .arg(bytes)
            .arg(LongestSocketPath);
    return QString();
}

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("hv::pctime::ChronyFeed", text);
}

} // namespace

QString chronyWaitingText()
{
    return tr("waiting for a confirmed time frame");
}

QString chronyGroupText()
{
    // Anyone who may write to the socket moves this PC's clock for everyone on it, with no
    // authorisation asked: a grant an administrator makes, not a side effect of using serial
    // ports.
    return tr("only members of the group %1 may feed chrony, since a sample moves this PC's "
              "clock; an administrator adds a user (adduser USER %1, then log in again)")
        .arg(QLatin1String(ChronyFeedGroup));
}

ChronyFeed::ChronyFeed(ChronySender &sender, QString path)
    : m_sender(sender)
    , m_path(std::move(path))
    , m_text(chronyWaitingText())
{}

bool ChronyFeed::send(std::chrono::system_clock::time_point tv, double offsetSeconds)
{
    return take(m_sender.send(m_path, tv, offsetSeconds));
}

bool ChronyFeed::take(const SendOutcome &outcome)
{
    const State state = stateFor(outcome);
    QString text = textFor(outcome, m_path);
    if (state == m_state && text == m_text)
        return false;
    m_state = state;
    m_text = std::move(text);
    return true;
}

void ChronyFeed::setPath(const QString &path)
{
    m_path = path;
    m_state = State::Waiting;
    m_text = chronyWaitingText();
}

ChronyFeed::State ChronyFeed::stateFor(const SendOutcome &outcome)
{
    switch (outcome.error) {
    case 0:
        return State::Feeding;
    case ENOENT:
        return State::NotRunning;
    case ECONNREFUSED:
        return State::Stale;
    case EACCES:
        return State::NotPermitted;
    default:
        return State::Failed;
    }
}

QString ChronyFeed::textFor(const SendOutcome &outcome, const QString &path)
{
    switch (stateFor(outcome)) {
    case State::Waiting:
        break;
    case State::Feeding:
        return tr("feeding");
    case State::NotRunning:
        return tr("chrony is not running, or has no `refclock SOCK %1` line").arg(echoed(path));
    case State::Stale:
        return tr("chrony has stopped; the socket is stale");
    case State::NotPermitted:
        return tr("this user may not write to %1: %2; see horavane3(1)")
            .arg(echoed(path), chronyGroupText());
    case State::Failed:
        return outcome.systemMessage;
    }
    return chronyWaitingText();
}

} // namespace hv::pctime
