// SPDX-License-Identifier: MIT
#include "logwindow.h"

#include "appearance.h"

#include "common/buildinfo.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollBar>
#include <QShortcut>
#include <QStyledItemDelegate>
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

std::optional<LogWindow::SaveLines> defaultSaveLinesChooser(QWidget *parent, const QString &view,
                                                            int all, int shown)
{
    QMessageBox box(QMessageBox::Question, LogWindow::tr("Save the log"),
                    LogWindow::tr("Save all %1 lines of the log, or the %2 lines of the view "
                                  "\"%3\"?")
                        .arg(all)
                        .arg(shown)
                        .arg(view),
                    QMessageBox::Cancel, parent);
    QPushButton *allLines = box.addButton(LogWindow::tr("All lines"), QMessageBox::AcceptRole);
    QPushButton *thisView = box.addButton(LogWindow::tr("This view"), QMessageBox::AcceptRole);
    box.setDefaultButton(allLines);
    box.exec();
    if (box.clickedButton() == allLines)
        return LogWindow::SaveLines::All;
    if (box.clickedButton() == thisView)
        return LogWindow::SaveLines::ThisView;
    return std::nullopt;
}

} // namespace

// Every row as wide as the widest line shown, so the list scrolls across to its end in any
// view. The list keeps its rows of one size, which keeps ten thousand of them quick, and takes
// that size from one row. In a fixed font a line's width is its length, which costs nothing to
// measure.
class LongestLine : public QStyledItemDelegate
{
public:
    explicit LongestLine(QListWidget *lines)
        : QStyledItemDelegate(lines)
        , m_lines(lines)
        , m_fixedPitch(QFontInfo(lines->font()).fixedPitch())
    {
        lines->setItemDelegate(this);
    }

    int widthOf(const QString &line) const
    {
        const QFontMetrics metrics = m_lines->fontMetrics();
        return m_fixedPitch ? metrics.horizontalAdvance(QLatin1Char('0')) * int(line.size())
                            : metrics.horizontalAdvance(line);
    }
    // A line this wide is shown: a wider one than any before lays the rows out anew.
    void shown(int width)
    {
        if (width <= m_widest)
            return;
        m_widest = width;
        m_lines->doItemsLayout();
    }
    void forget() { m_widest = 0; }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // Some room for the row's margins and a character wider than the rest.
        const int room = 2 * option.fontMetrics.horizontalAdvance(QLatin1Char('0'));
        size.setWidth(std::max(size.width(), m_widest + room));
        return size;
    }

private:
    QListWidget *m_lines;
    bool m_fixedPitch;
    int m_widest = 0;
};

LogWindow::LogWindow(const eventlog::EventLog &log, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_log(log)
    , m_chooser(defaultSaveFileChooser)
    , m_linesChooser(defaultSaveLinesChooser)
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
    m_lines->setWordWrap(false);
    m_lines->setTextElideMode(Qt::ElideNone);
    m_lines->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_longest = new LongestLine(m_lines);

    m_copy = new QPushButton(tr("&Copy"), this);
    m_copy->setObjectName(QStringLiteral("logCopy"));
    m_copy->setToolTip(tr("Copy the selected lines, or all lines shown when none is selected"));
    m_copy->setAutoDefault(false);
    m_save = new QPushButton(tr("S&ave…"), this);
    m_save->setObjectName(QStringLiteral("logSave"));
    m_save->setAccessibleName(tr("Save"));
    m_save->setToolTip(tr("Save the log's lines, or the lines shown, to a file"));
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
    m_longest->forget();
    const View v = view();
    int widest = 0;
    for (const Entry &e : m_log.entries()) {
        if (!eventlog::shows(v, e.kind))
            continue;
        auto *item = new QListWidgetItem(e.line(), m_lines);
        item->setData(NumberRole, QVariant::fromValue(qulonglong(e.number)));
        widest = std::max(widest, m_longest->widthOf(item->text()));
    }
    m_longest->shown(widest);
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
        m_longest->shown(m_longest->widthOf(item->text()));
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

QString LogWindow::saveHeading(SaveLines lines, int count) const
{
    const QString program =
        m_log.origin() == eventlog::Origin::Feed ? QStringLiteral("feed") : QStringLiteral("panel");
    const QString port = m_log.port().isEmpty() ? tr("no port chosen") : m_log.port();
    const QString which =
        lines == SaveLines::All
            ? tr("all %1 lines").arg(count)
            : tr("the %1 lines of the view \"%2\"").arg(count).arg(m_view->currentText());
    return tr("Horavane 3 %1, %2, %3: the event log, %4, saved %5")
        .arg(QLatin1String(build::Version), program, port, which,
             QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss t")));
}

void LogWindow::save()
{
    // Asked only where the two differ: the view shows some of the lines.
    SaveLines which = SaveLines::All;
    if (view() != View::All) {
        const auto chosen = m_linesChooser(this, m_view->currentText(), int(m_log.entries().size()),
                                           m_lines->count());
        if (!chosen)
            return;
        which = *chosen;
    }
    const QString suggested = QDir::home().filePath(
        QStringLiteral("horavane3-log-%1.txt")
            .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"))));
    const QString path = m_chooser(this, suggested);
    if (path.isEmpty())
        return;
    QStringList lines;
    if (which == SaveLines::ThisView) {
        lines = shownLines();
    } else {
        for (const Entry &e : m_log.entries())
            lines << e.line();
    }
    QByteArray text = saveHeading(which, int(lines.size())).toUtf8() + "\n\n";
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
