// SPDX-License-Identifier: MIT
#include "portsession.h"

#include "link/seriallink.h"

namespace hv::intake {

PortSession::PortSession(link::SerialLink &link, QObject *parent)
    : QObject(parent)
    , m_link(link)
{
    m_reopen.setInterval(int(ReopenEvery.count()));
    connect(&m_reopen, &QTimer::timeout, this, &PortSession::retry);
    connect(&m_link, &link::SerialLink::lost, this, &PortSession::lost);
}

Status PortSession::open(int port)
{
    m_reopen.stop();
    if (m_link.isOpen())
        m_link.close();
    // Another port is another session: what was counted of the old one ends here.
    setState(State::Closed);
    m_port = port;
    m_link.setPortNumber(port);
    const Status opened = m_link.open();
    setState(opened.ok() ? State::Open : State::Closed);
    return opened;
}

void PortSession::close()
{
    m_reopen.stop();
    if (m_link.isOpen())
        m_link.close();
    setState(State::Closed);
}

void PortSession::lost(const QString &description)
{
    m_waitingSaid = false;
    setState(State::Lost);
    emit said(eventlog::Kind::Warning,
              tr("%1; trying again every %2 s").arg(description).arg(ReopenEvery.count() / 1000));
    m_reopen.start();
}

void PortSession::retry()
{
    if (m_state != State::Lost)
        return;
    // Quietly until it works: the loss was said once. A ports entry that has gone is said once
    // too: the port waits for it, and never takes another device for it.
    if (!m_link.open().ok()) {
        const QString entry = m_link.missingEntry();
        if (!entry.isEmpty() && !m_waitingSaid) {
            m_waitingSaid = true;
            emit said(eventlog::Kind::Info, tr("Com%1: waiting for %2").arg(m_port).arg(entry));
        }
        return;
    }
    m_reopen.stop();
    // What came before the loss is of no use now.
    m_link.discardInput();
    setState(State::Open);
    emit said(eventlog::Kind::Info, tr("Com%1 back: reopened").arg(m_port));
    emit reopened();
}

void PortSession::setState(State state)
{
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged(state);
}

} // namespace hv::intake
