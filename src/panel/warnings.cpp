// SPDX-License-Identifier: MIT
#include "panel/warnings.h"

#include <QMessageBox>
#include <QPushButton>

#include <cstdio>

namespace hv::panel {

namespace {

void toStandardError(const QString &text)
{
    std::fprintf(stderr, "horavane3: %s\n", text.toLocal8Bit().constData());
}

} // namespace

MessageBoxWarnings::~MessageBoxWarnings()
{
    // The box's close would come back here.
    delete m_open;
}

void MessageBoxWarnings::warn(const QString &text)
{
    if (m_stopped) {
        toStandardError(text);
        return;
    }
    // The status line and the log have every one; the box need not say it twice.
    if ((m_open && m_open->text() == text) || m_waiting.contains(text))
        return;
    m_waiting.append(text);
    if (!m_open)
        showNext();
}

QMessageBox *MessageBoxWarnings::openBox() const
{
    return m_open;
}

void MessageBoxWarnings::showNext()
{
    if (m_stopped || m_waiting.isEmpty())
        return;
    auto *box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Horavane 3"),
                                m_waiting.takeFirst(), QMessageBox::Ok, m_parent);
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(box, &QDialog::finished, box, [this] {
        m_open = nullptr;
        showNext();
    });
    m_open = box;
    // Window-modal, and back at once: open() starts no event loop of its own.
    box->open();
}

bool MessageBoxWarnings::ask(const QString &text, const QString &accept, const QString &decline)
{
    if (m_stopped) {
        toStandardError(text);
        return false;
    }
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Horavane 3"), text, QMessageBox::NoButton,
                    m_parent);
    box.setTextFormat(Qt::PlainText);
    QPushButton *yes = box.addButton(accept, QMessageBox::AcceptRole);
    QPushButton *no = box.addButton(decline, QMessageBox::RejectRole);
    box.setDefaultButton(no);
    box.setEscapeButton(no);
    m_asking = &box;
    box.exec();
    return !m_stopped && box.clickedButton() == yes;
}

void MessageBoxWarnings::stop()
{
    m_stopped = true;
    // What the closed boxes said, or would have, is not lost: it goes where the rest of the
    // shutdown's words go.
    for (const QPointer<QMessageBox> &box : {m_asking, m_open}) {
        if (box) {
            toStandardError(box->text());
            box->reject();
        }
    }
    for (const QString &text : std::as_const(m_waiting))
        toStandardError(text);
    m_waiting.clear();
}

} // namespace hv::panel
