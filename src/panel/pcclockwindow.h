// SPDX-License-Identifier: MIT
#pragma once

#include "pctime/offsethistory.h"

#include <QWidget>

#include <chrono>
#include <functional>

class QButtonGroup;
class QGroupBox;
class QHBoxLayout;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace hv::panel {

class OffsetPlot;

// The "PC Clock" window: the PC's offset from the clock over the last hour, its statistics, how
// the PC's time is kept and the settings of chrony mode. It shows what it is given and reports
// what the user changes; it knows neither the main window nor the keeper of the PC's time, and
// nothing of it exists until it is first opened.
class PcClockWindow : public QWidget
{
    Q_OBJECT
public:
    enum class Mode { StepPcClock, FeedChrony };
    Q_ENUM(Mode)
    // Asks where to save the CSV, suggesting a file name; empty: the user cancelled.
    using SaveFileChooser = std::function<QString(QWidget *parent, const QString &suggested)>;
    using SteadyNow = std::function<std::chrono::steady_clock::time_point()>;

    explicit PcClockWindow(const pctime::OffsetHistory &history, QWidget *parent = nullptr);

    // What the window shows. None of these emits a signal.
    void setMode(Mode mode);
    void setStateText(const QString &text);
    // The priority of the thread that reads and stamps the line.
    void setReaderText(const QString &text);
    void setSocketPath(const QString &path);
    void setLineDelayMs(double ms);
    // Shown below the settings; empty hides it.
    void setAdapterHint(const QString &text);
    // Why the frames now give no offset to plot (the clock and the PC keep different zones);
    // empty while they measure one. The statistics say it instead of "no confirmed frame".
    void setMismatch(const QString &text);

    Mode mode() const;
    QString socketPath() const { return m_socketPath; }
    double lineDelayMs() const;

    // The seams: the file dialog, the clock the last minute and hour are counted on, and the
    // free area of the screen the window opens on (unset: its parent's screen's).
    void setSaveFileChooser(SaveFileChooser chooser) { m_chooser = std::move(chooser); }
    void setSteadyNow(SteadyNow now) { m_now = std::move(now); }
    void setScreenArea(std::function<QRect()> area) { m_screenArea = std::move(area); }

    // Sizes the window to the screen's free area and places it there, centred on `centre`.
    void placeOnScreen(QPoint centre);

public slots:
    // A point was added to the history (or it was cleared): plot and statistics follow.
    void historyChanged();
    // Asks for a file and writes the history there as CSV.
    void saveCsv();

signals:
    void modeChanged(hv::panel::PcClockWindow::Mode mode);
    void socketPathChanged(const QString &path);
    void lineDelayChanged(double ms);

protected:
    void showEvent(QShowEvent *event) override;

private:
    // The constructor's parts: the mode box with its form, the adapter's hint, the save row,
    // and what the controls set off.
    static QLabel *readableLabel(const QString &name, QWidget *parent);
    QGroupBox *buildModeBox();
    void buildHintBox();
    QHBoxLayout *buildSaveRow();
    void connectControls();
    void refresh();
    void takePath();

    const pctime::OffsetHistory &m_history;
    SaveFileChooser m_chooser;
    SteadyNow m_now;
    std::function<QRect()> m_screenArea;
    QString m_socketPath;
    QString m_mismatch;
    bool m_setting = false; // a setter is at work: changes are not the user's
    bool m_stale = true;    // the history changed while the window was hidden

    OffsetPlot *m_plot;
    QLabel *m_minuteStats;
    QLabel *m_hourStats;
    QLabel *m_lateFrames;
    QButtonGroup *m_modes;
    QRadioButton *m_stepMode;
    QRadioButton *m_chronyMode;
    QLabel *m_state;
    QLabel *m_reader;
    QLineEdit *m_path;
    QDoubleSpinBox *m_lineDelay;
    QWidget *m_hintBox;
    QPlainTextEdit *m_hint;
    QPushButton *m_save;
    QLabel *m_saveResult;
};

} // namespace hv::panel
