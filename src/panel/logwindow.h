// SPDX-License-Identifier: MIT
#pragma once

#include "eventlog/eventlog.h"

#include <QWidget>

#include <functional>

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace hv::panel {

// The "Log" window: the event log's lines, newest at the bottom, followed as they come unless
// the user has scrolled up to read; a choice of all lines, warnings or the wire; Copy (the
// selected lines, or all shown) and Save. It only reads the log; the main window makes it the
// first time it is opened.
class LogWindow : public QWidget
{
    Q_OBJECT
public:
    // Asks where to save, suggesting a file name; empty: the user cancelled.
    using SaveFileChooser = std::function<QString(QWidget *parent, const QString &suggested)>;

    explicit LogWindow(const eventlog::EventLog &log, QWidget *parent = nullptr);

    void setSaveFileChooser(SaveFileChooser chooser) { m_chooser = std::move(chooser); }

    eventlog::View view() const;
    void setView(eventlog::View view);
    // The lines shown, oldest first.
    QStringList shownLines() const;
    // What Copy puts on the clipboard: the selected lines in order, or all shown when none is.
    QString copyText() const;

public slots:
    void copy();
    // Asks for a file and writes the shown lines there.
    void save();

signals:
    // The user chose another view; the wire view is the cue to log every frame.
    void viewChanged(hv::eventlog::View view);
    // The window was shown or brought to the front: its warnings have been seen.
    void seen();

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void rebuild();
    void entryAdded(const eventlog::Entry &entry);
    void dropGone();

    const eventlog::EventLog &m_log;
    SaveFileChooser m_chooser;

    QComboBox *m_view;
    QListWidget *m_lines;
    QPushButton *m_copy;
    QPushButton *m_save;
    QLabel *m_saveResult;
};

} // namespace hv::panel
