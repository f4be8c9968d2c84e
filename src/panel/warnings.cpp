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

void MessageBoxWarnings::warn(const QString &text)
{
    if (m_stopped) {
        toStandardError(text);
        return;
    }
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Horavane 3"), text, QMessageBox::Ok,
                    m_parent);
    box.setTextFormat(Qt::PlainText);
    m_open = &box;
    box.exec();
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
    m_open = &box;
    box.exec();
    return !m_stopped && box.clickedButton() == yes;
}

void MessageBoxWarnings::stop()
{
    m_stopped = true;
    // What the closed box said is not lost: it goes where the rest of the shutdown's words go.
    if (m_open) {
        toStandardError(m_open->text());
        m_open->reject();
    }
}

} // namespace hv::panel
