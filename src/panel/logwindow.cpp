// SPDX-License-Identifier: MIT
#include "logwindow.h"

#include "appearance.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>

namespace hv::panel {

using eventlog::Entry;
using eventlog::View;

namespace {

constexpr int NumberRole = Qt::UserRole;

QString defaultSaveFileChooser(QWidget *parent, const QString &suggested)
{
    return QFileDialog::getSaveFileName(parent, LogWindow::tr("Save the log"), suggested,
                                        LogWindow::tr("Text files (*.txt *.log)"));
}

} // namespace

LogWindow::LogWindow(const eventlog::EventLog &log, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_log(log)
    , m_chooser(defaultSaveFileChooser)
{
    setObjectName(QStringLiteral("LogWindow"));
    setWindowTitle(tr("Log"));
    setPalette(look::panelPalette());
    setAutoFillBackground(true);

    m_view = new QComboBox(this);
    m_view->setObjectName(QStringLiteral("logView"));
    m_view->setAccessibleName(tr("Show"));
    // Rows in the order of eventlog::View.
    m_view->addItems({tr("All lines"), tr("Warnings"), tr("Wire")});
    auto *viewLabel = new QLabel(tr("&Show:"), this);
    viewLabel->setBuddy(m_view);

    m_lines = new QListWidget(this);
    m_lines->setObjectName(QStringLiteral("logLines"));
    m_lines->setAccessibleName(tr("Log lines"));
    m_lines->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_lines->setUniformItemSizes(true); // thousands of lines stay quick to lay out
    // Hex lines up column under column.
    m_lines->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));

    m_copy = new QPushButton(tr("&Copy"), this);
    m_copy->setObjectName(QStringLiteral("logCopy"));
    m_copy->setToolTip(tr("Copy the selected lines, or all lines shown when none is selected"));
    m_copy->setAutoDefault(false);
    m_save = new QPushButton(tr("S&ave…"), this);
    m_save->setObjectName(QStringLiteral("logSave"));
    m_save->setAccessibleName(tr("Save"));
    m_save->setToolTip(tr("Save the lines shown to a file"));
    m_save->setAutoDefault(false);
    m_saveResult = new QLabel(this);
    m_saveResult->setObjectName(QStringLiteral("logSaveResult"));
    m_saveResult->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_saveResult->setWordWrap(true);

    auto *top = new QHBoxLayout;
    top->addWidget(viewLabel);
    top->addWidget(m_view);
    top->addStretch(1);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(m_copy);
    bottom->addWidget(m_save);
    bottom->addWidget(m_saveResult, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_lines, 1);
    layout->addLayout(bottom);
    resize(900, 480);

    // Ctrl+C in the list copies whole lines, as the button does, not just the current one.
    auto *copyKey = new QAction(this);
    copyKey->setShortcut(QKeySequence::Copy);
    copyKey->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    m_lines->addAction(copyKey);
    connect(copyKey, &QAction::triggered, this, &LogWindow::copy);
    auto *close = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(close, &QShortcut::activated, this, &QWidget::close);

    connect(m_view, &QComboBox::currentIndexChanged, this, [this] {
        rebuild();
        emit viewChanged(view());
    });
    connect(m_copy, &QPushButton::clicked, this, &LogWindow::copy);
    connect(m_save, &QPushButton::clicked, this, &LogWindow::save);
    connect(&m_log, &eventlog::EventLog::added, this, &LogWindow::entryAdded);
    rebuild();
}

View LogWindow::view() const
{
    return View(std::max(0, m_view->currentIndex()));
}

void LogWindow::setView(View view)
{
    m_view->setCurrentIndex(int(view));
}

void LogWindow::rebuild()
{
    m_lines->clear();
    const View v = view();
    for (const Entry &e : m_log.entries()) {
        if (!eventlog::shows(v, e.kind))
            continue;
        auto *item = new QListWidgetItem(e.line(), m_lines);
        item->setData(NumberRole, QVariant::fromValue(qulonglong(e.number)));
    }
    m_lines->scrollToBottom();
}

void LogWindow::entryAdded(const Entry &entry)
{
    QScrollBar *bar = m_lines->verticalScrollBar();
    // Read before the line goes in: at the bottom means following, scrolled up means reading.
    const bool following = bar->value() == bar->maximum();
    if (eventlog::shows(view(), entry.kind)) {
        auto *item = new QListWidgetItem(entry.line(), m_lines);
        item->setData(NumberRole, QVariant::fromValue(qulonglong(entry.number)));
    }
    dropGone();
    if (following)
        m_lines->scrollToBottom();
}

void LogWindow::dropGone()
{
    // The ring drops its oldest lines; the window shows none the log no longer holds.
    if (m_log.entries().empty())
        return;
    const qulonglong oldest = m_log.entries().front().number;
    while (m_lines->count() > 0 && m_lines->item(0)->data(NumberRole).toULongLong() < oldest)
        delete m_lines->takeItem(0);
}

QStringList LogWindow::shownLines() const
{
    QStringList lines;
    lines.reserve(m_lines->count());
    for (int row = 0; row < m_lines->count(); ++row)
        lines << m_lines->item(row)->text();
    return lines;
}

QString LogWindow::copyText() const
{
    QList<QListWidgetItem *> selected = m_lines->selectedItems();
    if (selected.isEmpty())
        return shownLines().join(QLatin1Char('\n'));
    // In the order shown, whatever order they were selected in.
    std::sort(selected.begin(), selected.end(), [this](QListWidgetItem *a, QListWidgetItem *b) {
        return m_lines->row(a) < m_lines->row(b);
    });
    QStringList lines;
    for (const QListWidgetItem *item : selected)
        lines << item->text();
    return lines.join(QLatin1Char('\n'));
}

void LogWindow::copy()
{
    QGuiApplication::clipboard()->setText(copyText());
}

void LogWindow::save()
{
    const QString suggested = QDir::home().filePath(
        QStringLiteral("horavane3-log-%1.txt")
            .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"))));
    const QString path = m_chooser(this, suggested);
    if (path.isEmpty())
        return;
    const QStringList lines = shownLines();
    QByteArray text;
    for (const QString &line : lines)
        text += line.toUtf8() + '\n';
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
        m_saveResult->setText(
            tr("Could not save %1: %2").arg(QDir::toNativeSeparators(path), file.errorString()));
        return;
    }
    m_saveResult->setText(
        lines.size() == 1
            ? tr("Saved 1 line to %1").arg(QDir::toNativeSeparators(path))
            : tr("Saved %1 lines to %2").arg(lines.size()).arg(QDir::toNativeSeparators(path)));
}

void LogWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_lines->scrollToBottom();
    emit seen();
}

void LogWindow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        emit seen();
}

} // namespace hv::panel
