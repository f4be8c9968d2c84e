// SPDX-License-Identifier: MIT
#pragma once

#include "eventlog/eventlog.h"

#include <QWidget>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace hv::panel {

class LongestLine;

// The "Log" window: the event log's lines, newest at the bottom, followed as they come unless
// the user has scrolled up to read; a choice of all lines, warnings or the wire; Copy (the
// selected lines, or all shown) and Save (all lines or the view's, under a heading naming the
// program, its version and the port). A line longer than the window scrolls across, alike in
// every view. It only reads the log; the main window makes it the first time it is opened.
class LogWindow : public QWidget
{
    Q_OBJECT
public:
    // Asks where to save, suggesting a file name; empty: the user cancelled.
    using SaveFileChooser = std::function<QString(QWidget *parent, const QString &suggested)>;
    // Which lines Save writes.
    enum class SaveLines { All, ThisView };
    // Asks which lines to save while a view other than all lines is chosen (`view` names it,
    // `all` and `shown` count the lines); empty: the user cancelled.
    using SaveLinesChooser = std::function<std::optional<SaveLines>(
        QWidget *parent, const QString &view, int all, int shown)>;

    explicit LogWindow(const eventlog::EventLog &log, QWidget *parent = nullptr);

    void setSaveFileChooser(SaveFileChooser chooser) { m_chooser = std::move(chooser); }
    void setSaveLinesChooser(SaveLinesChooser chooser) { m_linesChooser = std::move(chooser); }

    eventlog::View view() const;
    void setView(eventlog::View view);
    // The lines shown, oldest first.
    QStringList shownLines() const;
    // What Copy puts on the clipboard: the selected lines in order, or all shown when none is.
    QString copyText() const;

    // The heading a saved log begins with: "Horavane 3 1.2.0, panel, Com3: the event log, all
    // 1234 lines, saved 2025-03-09 14:08:05 +01:00".
    QString saveHeading(SaveLines lines, int count) const;

public slots:
    void copy();
    // Asks which lines (while a view other than all is chosen) and for a file, and writes them
    // there under the heading.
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
    SaveLinesChooser m_linesChooser;
    LongestLine *m_longest = nullptr;

    QComboBox *m_view;
    QListWidget *m_lines;
    QPushButton *m_copy;
    QPushButton *m_save;
    QLabel *m_saveResult;
};

} // namespace hv::panel
