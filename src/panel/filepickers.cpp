// SPDX-License-Identifier: MIT
#include "panel/filepickers.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QLabel>
#include <QScrollBar>
#include <QStyledItemDelegate>

namespace hv::panel {

namespace {
const int PathRole = Qt::UserRole;
const int DepthRole = Qt::UserRole + 1;

// Draws each folder row moved right by its depth: the indent is the view's, so a row's text is
// the folder's name alone and type-ahead finds it.
class IndentDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    static constexpr int Step = 10;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        QStyleOptionViewItem indented(option);
        indented.rect.setLeft(option.rect.left() + indent(index));
        QStyledItemDelegate::paint(painter, indented, index);
    }
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return QStyledItemDelegate::sizeHint(option, index) + QSize(indent(index), 0);
    }

private:
    static int indent(const QModelIndex &index) { return Step * index.data(DepthRole).toInt(); }
};
} // namespace

DriveList::DriveList(QWidget *parent)
    : QComboBox(parent)
{
    refresh();
    connect(this, &QComboBox::activated, this, [this](int row) {
        const QString picked = itemData(row).toString();
        if (picked != m_drive) {
            m_drive = picked;
            emit changed();
        }
    });
}

void DriveList::refresh()
{
    const QSignalBlocker block(this);
    clear();
    for (const QString &r : driveRoots())
        addItem(r, r);
    setCurrentIndex(findData(m_drive));
}

QString DriveList::drive() const
{
    return m_drive;
}

Status DriveList::setDrive(const QString &drive)
{
    const int row = findData(drive);
    if (row < 0)
        return Status::failure(
            tr("Drive %1 is not available; plug it in, or pick another drive in the list")
                .arg(drive));
    setCurrentIndex(row);
    if (drive != m_drive) {
        m_drive = drive;
        emit changed();
    }
    return Status::success();
}

FolderList::FolderList(QWidget *parent)
    : QListWidget(parent)
{
    setItemDelegate(new IndentDelegate(this));
    connect(this, &QListWidget::itemActivated, this, [this](QListWidgetItem *item) {
        const QString path = item->data(PathRole).toString();
        // Opening the open folder again reads it again, so a file saved meanwhile appears.
        if (path == m_path) {
            rebuild();
            emit changed();
        } else {
            setPath(path);
        }
    });
}

Status FolderList::setPath(const QString &path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isDir())
        return Status::failure(tr("Path not found: %1; pick another folder in the list").arg(path));
    const QString clean = QDir::cleanPath(info.absoluteFilePath());
    if (clean == m_path)
        return Status::success();
    m_path = clean;
    rebuild();
    emit changed();
    return Status::success();
}

void FolderList::rebuild()
{
    clear();
    QStringList chain;
    QDir d(m_path);
    do
        chain.prepend(d.absolutePath());
    while (d.cdUp());
    int depth = 0;
    for (const QString &p : chain) {
        const QString name = p == QStringLiteral("/") || QDir(p).isRoot() ? p : QDir(p).dirName();
        auto *item = new QListWidgetItem(name, this);
        item->setData(PathRole, p);
        item->setData(DepthRole, depth);
        ++depth;
    }
    setCurrentRow(count() - 1);
    const QDir here(m_path);
    for (const QString &sub :
         here.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase)) {
        auto *item = new QListWidgetItem(sub, this);
        item->setData(PathRole, here.filePath(sub));
        item->setData(DepthRole, depth);
    }
}

FileList::FileList(QWidget *parent)
    : QListWidget(parent)
    , m_hint(new QLabel(this))
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setAccessibleDescription(tr("Lists the *.txt files of the folder chosen above"));

    // The hint sits in a strip below the rows, inside the list's frame, in the list's colours.
    QFont light;
    light.setBold(false); // only the weight: the rest follows the panel's font
    m_hint->setFont(light);
    m_hint->setAlignment(Qt::AlignCenter);
    m_hint->setAutoFillBackground(true);
    m_hint->setBackgroundRole(QPalette::Base);
    m_hint->setForegroundRole(QPalette::PlaceholderText);
    m_hint->setText(tr("Lists *.txt files only"));
    // The strip's height is set as the list first shows: measuring the hint's lighter font loads
    // a font of its own, a start-up cost for a list in the closed tools column.
    viewport()->installEventFilter(this);
}

QString FileList::hint() const
{
    return m_hint->text();
}

bool FileList::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == viewport() && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        placeHint();
    return QListWidget::eventFilter(watched, event);
}

void FileList::placeHint()
{
    const QRect rows = viewport()->geometry();
    m_hint->setGeometry(rows.left(), rows.bottom() + 1, rows.width(), viewportMargins().bottom());
}

Status FileList::setPath(const QString &path)
{
    const QDir dir(path);
    if (path.isEmpty() || !dir.exists())
        return Status::failure(tr("Path not found: %1; pick another folder in the list").arg(path));
    m_path = QDir::cleanPath(dir.absolutePath());
    clear(); // another folder: nothing picked in it yet
    m_gonePick.clear();
    readFolder();

    if (isVisible())
        watch();
    return Status::success();
}

void FileList::watch()
{
    // Files saved into the folder while it is shown appear at once. The watcher asks the system
    // to be told of changes; nothing polls.
    if (!m_watcher) {
        m_watcher = new QFileSystemWatcher(this);
        connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, &FileList::follow);
    }
    const QStringList watched = m_watcher->directories();
    if (watched != QStringList{m_path}) {
        if (!watched.isEmpty())
            m_watcher->removePaths(watched);
        if (!m_path.isEmpty())
            m_watcher->addPath(m_path);
    }
}

void FileList::showEvent(QShowEvent *event)
{
    if (viewportMargins().bottom() == 0)
        setViewportMargins(0, 0, 0, m_hint->fontMetrics().height() + 2);
    QListWidget::showEvent(event);
    if (m_path.isEmpty())
        return;
    // What changed while it was hidden shows now; from here on the watcher follows.
    readFolder();
    watch();
}

void FileList::hideEvent(QHideEvent *event)
{
    QListWidget::hideEvent(event);
    if (m_watcher && !m_watcher->directories().isEmpty())
        m_watcher->removePaths(m_watcher->directories());
}

void FileList::readFolder()
{
    const QDir dir(m_path);
    QStringList names;
    // A plain suffix test: a wildcard name filter would load the regular-expression engine.
    for (const QString &name : dir.entryList(QDir::Files, QDir::Name | QDir::IgnoreCase)) {
        if (name.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive))
            names << name;
    }
    m_hint->setText(names.isEmpty() ? tr("No *.txt files in this folder")
                                    : tr("Lists *.txt files only"));
    // A change among the folder's other files leaves the list as it is.
    QStringList shown;
    for (int r = 0; r < count(); ++r)
        shown << item(r)->text();
    if (names == shown)
        return;

    const QString picked = selectedName().isEmpty() ? m_gonePick : selectedName();
    const int scrolled = verticalScrollBar()->value();
    clear();
    addItems(names);
    // The file picked stays picked while it is there; one that is gone leaves none picked, so
    // no other file is sent in its place, until it is back.
    const QList<QListWidgetItem *> found = findItems(picked, Qt::MatchExactly);
    if (!picked.isEmpty() && !found.isEmpty())
        setCurrentItem(found.first());
    m_gonePick = found.isEmpty() ? picked : QString();
    verticalScrollBar()->setValue(scrolled);
}

void FileList::follow()
{
    readFolder();
    emit followed();
}

Status FileList::selectRow(int row)
{
    if (row < -1 || row >= count())
        return Status::failure(tr("There is no file number %1 in %2 (it holds %3 .txt files); "
                                  "pick the DST file in the list again")
                                   .arg(row + 1)
                                   .arg(m_path)
                                   .arg(count()));
    setCurrentRow(row);
    if (row == -1)
        clearSelection();
    m_gonePick.clear();
    return Status::success();
}

int FileList::selectedRow() const
{
    const auto items = selectedItems();
    return items.isEmpty() ? -1 : row(items.first());
}

QString FileList::selectedName() const
{
    const int r = selectedRow();
    return r < 0 ? QString() : item(r)->text();
}

} // namespace hv::panel
