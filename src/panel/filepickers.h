// SPDX-License-Identifier: MIT
#pragma once

#include "common/status.h"

#include <QComboBox>
#include <QListWidget>

class QFileSystemWatcher;
class QLabel;

namespace hv::panel {

// On platforms without drive letters, a Windows drive ("C:") or folder ("C:\...") from an older
// preference file means nothing; it is read as the file system's root.
QString platformPath(const QString &stored);
// What the drive picker offers: the drives on Windows; elsewhere the root and the volumes a
// user mounts (under /media, /mnt, /run/media, or the home folder when it is one).
QStringList driveRoots();
// The drive the picker shows for a folder: `preferred` when it is offered and holds the folder,
// else the offered drive that holds the folder most closely.
QString driveFor(const QString &folder, const QString &preferred);

// The drive picker: the file system's roots (the root and mounted volumes; drives on Windows).
class DriveList : public QComboBox
{
    Q_OBJECT
public:
    explicit DriveList(QWidget *parent = nullptr);
    QString drive() const;
    // Fails when the drive is not one of the list's; `changed` follows a change.
    Status setDrive(const QString &drive);
    void refresh();

signals:
    void changed();

private:
    QString m_drive;
};

// The folder picker: the current folder's ancestors, the folder itself, then its subfolders.
// Activating a row (double click, Enter) moves into it.
class FolderList : public QListWidget
{
    Q_OBJECT
public:
    explicit FolderList(QWidget *parent = nullptr);
    QString path() const { return m_path; }
    // Fails when the folder does not exist; `changed` follows a change.
    Status setPath(const QString &path);

signals:
    void changed();

private:
    void rebuild();
    QString m_path;
};

// The file picker: the folder's "*.txt" files, letter case ignored, in name order. It follows
// files added to and removed from the folder while it shows it, and a line under the rows says
// what it lists.
class FileList : public QListWidget
{
    Q_OBJECT
public:
    explicit FileList(QWidget *parent = nullptr);
    QString path() const { return m_path; }
    Status setPath(const QString &path);
    // -1 clears the selection; a row past the last fails and changes nothing.
    Status selectRow(int row);
    int selectedRow() const;
    QString selectedName() const;
    // The line under the rows: what the list lists, or that the folder holds none of it.
    QString hint() const;

signals:
    // The folder's files changed while it was shown, and the list was read again.
    void followed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void readFolder();
    void follow();
    void placeHint();
    void watch();

    QString m_path;
    // The file picked before it went away: an editor that saves by removing and writing anew
    // gets it back picked.
    QString m_gonePick;
    // Made when the list is first shown, and watching only while it is: a panel whose tools
    // column stays closed never loads it.
    QFileSystemWatcher *m_watcher = nullptr;
    QLabel *m_hint;
};

} // namespace hv::panel
