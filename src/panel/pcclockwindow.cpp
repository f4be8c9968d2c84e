// SPDX-License-Identifier: MIT
#include "pcclockwindow.h"

#include "accessroles.h"
#include "appearance.h"
#include "offsetplot.h"
#include "pctime/chronyfeed.h"
#include "pctime/offsetcsv.h"
#include "pctime/offsetstatistics.h"
#include "screenfit.h"

#include <QAccessible>
#include <QButtonGroup>
#include <QDateTime>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShortcut>
#include <QStyle>
#include <QVBoxLayout>

#include <iterator>

namespace hv::panel {

using std::chrono::steady_clock;

namespace {

QString defaultSaveFileChooser(QWidget *parent, const QString &suggested)
{
    // A free function has no tr() of its own, so the texts borrow the window's translation
    // context. A cancelled dialog returns an empty string, which saveCsv takes as the sign to
    // stop.
    return QFileDialog::getSaveFileName(parent, PcClockWindow::tr("Save the offsets as CSV"),
                                        suggested, PcClockWindow::tr("CSV files (*.csv)"));
}

// Text a keyboard can reach and a screen reader can read, like a read-only field. It holds paths
// and the system's words: shown as they stand, never as markup. It has no name of its own: a
// screen reader is told its text as its name ("Last minute, 60 points: ..."), and each new
// text as a change of name.
void makeReadable(QLabel *label)
{
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // This must come after the interaction flags: setting TextSelectableByKeyboard makes QLabel
    // set its focus policy to ClickFocus, and Tab would then pass the label by.
    label->setFocusPolicy(Qt::StrongFocus);
    label->setWordWrap(true);
}

} // namespace

// The history is kept by reference and read again at each refresh and save, so it must outlive the
// window. The file dialog and the steady clock start as the real ones and can be replaced by their
// setters.
PcClockWindow::PcClockWindow(const pctime::OffsetHistory &history, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_history(history)
    , m_chooser(defaultSaveFileChooser)
    , m_now([] { return steady_clock::now(); })
    , m_socketPath(QString::fromLatin1(pctime::DefaultChronySocket))
{
    installAccessibleRoles();
    setObjectName(QStringLiteral("PcClockWindow"));
    setWindowTitle(tr("PC Clock"));
    setPalette(look::panelPalette());
    setAutoFillBackground(true);

    m_plot = new OffsetPlot(history, this);
    m_minuteStats = readableLabel(QStringLiteral("minuteStats"), this);
    m_hourStats = readableLabel(QStringLiteral("hourStats"), this);
    m_lateFrames = readableLabel(QStringLiteral("lateFrames"), this);
    QGroupBox *modeBox = buildModeBox();
    buildHintBox();
    QHBoxLayout *saveRow = buildSaveRow();

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_plot, 1);
    layout->addWidget(m_minuteStats);
    layout->addWidget(m_hourStats);
    layout->addWidget(m_lateFrames);
    layout->addWidget(modeBox);
    layout->addWidget(m_hintBox);
    layout->addLayout(saveRow);

    // The keyboard's order is the reading order.
    QWidget *const order[] = {m_plot,       m_minuteStats, m_hourStats, m_lateFrames, m_stepMode,
                              m_chronyMode, m_state,       m_reader,    m_path,       m_lineDelay,
                              m_hint,       m_save,        m_saveResult};
    // Qt chains focus in pairs, so each widget is tied to the one before it: 13 entries make 12
    // calls, the last from m_save to m_saveResult. The widgets must exist by now and sit in this
    // window, hence the build calls first.
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
    // Connected last, so the starting values set while building (step mode, 0.0 ms) are not
    // reported as changes by the user.
    connectControls();
}

QLabel *PcClockWindow::readableLabel(const QString &name, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    makeReadable(label);
    return label;
}

QGroupBox *PcClockWindow::buildModeBox()
{
    auto *modeBox = new QGroupBox(tr("Keeping the PC's time"), this);
    m_stepMode = new QRadioButton(tr("Step the PC clock"), modeBox);
    m_stepMode->setObjectName(QStringLiteral("stepMode"));
    m_chronyMode = new QRadioButton(tr("Feed chrony"), modeBox);
    m_chronyMode->setObjectName(QStringLiteral("chronyMode"));
    m_chronyMode->setToolTip(
        tr("Each confirmed time frame goes to chrony, which keeps the PC's clock; %1")
            .arg(pctime::chronyGroupText()));
    // The button ids are the Mode values themselves, which lets connectControls turn an id
    // straight back into a Mode. The group also keeps the two buttons exclusive.
    m_modes = new QButtonGroup(this);
    m_modes->addButton(m_stepMode, int(Mode::StepPcClock));
    m_modes->addButton(m_chronyMode, int(Mode::FeedChrony));
    m_stepMode->setChecked(true);
    m_state = readableLabel(QStringLiteral("modeState"), modeBox);
    m_reader = readableLabel(QStringLiteral("lineReader"), modeBox);

    m_path = new QLineEdit(m_socketPath, modeBox);
    m_path->setObjectName(QStringLiteral("socketPath"));
    m_path->setAccessibleName(tr("chrony socket"));
    m_lineDelay = new QDoubleSpinBox(modeBox);
    m_lineDelay->setObjectName(QStringLiteral("lineDelay"));
    m_lineDelay->setAccessibleName(tr("Line delay"));
    // The spin box holds a value beyond the range at its nearest end: setLineDelayMs(1500) shows
    // 1000, and lineDelayMs() then returns 1000 too.
    m_lineDelay->setRange(-1000.0, 1000.0);
    // Three decimals of a millisecond are whole microseconds, the unit the panel converts to:
    // 0.125 ms becomes 125 µs.
    m_lineDelay->setDecimals(3);
    m_lineDelay->setSingleStep(0.1);
    m_lineDelay->setSuffix(tr(" ms"));
    m_lineDelay->setKeyboardTracking(false); // one change per value typed, not per keystroke
    m_lineDelay->setValue(0.0);

    auto *modeRow = new QHBoxLayout;
    modeRow->addWidget(m_stepMode);
    modeRow->addWidget(m_chronyMode);
    modeRow->addStretch();
    auto *form = new QFormLayout(modeBox);
    form->addRow(modeRow);
    const auto row = [modeBox, form](const QString &caption, QWidget *field) {
        auto *label = new QLabel(caption, modeBox);
        // The buddy is what makes a caption's mnemonic work: Alt with the marked letter moves the
        // focus to the field.
        label->setBuddy(field);
        form->addRow(label, field);
    };
    row(tr("State:"), m_state);
    // Whether frames are stamped the moment they come, whatever else the machine does.
    row(tr("Line reader:"), m_reader);
    row(tr("chrony &socket:"), m_path);
    row(tr("&Line delay:"), m_lineDelay);
    return modeBox;
}

void PcClockWindow::buildHintBox()
{
    m_hintBox = new QGroupBox(tr("Serial adapter"), this);
    m_hint = new QPlainTextEdit(m_hintBox);
    m_hint->setObjectName(QStringLiteral("adapterHint"));
    m_hint->setAccessibleName(tr("Serial adapter hint"));
    m_hint->setReadOnly(true);
    m_hint->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_hint->setFocusPolicy(Qt::StrongFocus);
    // Tab moves on to the save button instead of being kept by the text field.
    m_hint->setTabChangesFocus(true);
    // About six lines high; a longer hint scrolls rather than pushing the window taller.
    m_hint->setMaximumHeight(6 * fontMetrics().height());
    auto *hintLayout = new QVBoxLayout(m_hintBox);
    hintLayout->addWidget(m_hint);
    m_hintBox->hide();
}

QHBoxLayout *PcClockWindow::buildSaveRow()
{
    m_save = new QPushButton(tr("Save as &CSV…"), this);
    m_save->setObjectName(QStringLiteral("saveCsv"));
    m_save->setAccessibleName(tr("Save as CSV"));
    m_save->setAutoDefault(false);
    m_saveResult = readableLabel(QStringLiteral("saveResult"), this);
    m_saveResult->hide(); // until there is a result to read
    auto *saveRow = new QHBoxLayout;
    saveRow->addWidget(m_save);
    saveRow->addWidget(m_saveResult, 1);
    saveRow->addStretch(); // the button keeps its size while there is no result beside it
    return saveRow;
}

void PcClockWindow::connectControls()
{
    // One change of mode toggles two buttons. Going from step to chrony gives (0, false) and (1,
    // true); the test on checked drops the first, so modeChanged goes out once.
    connect(m_modes, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        if (checked && !m_setting)
            emit modeChanged(Mode(id));
    });
    // Enter and the loss of focus both end an edit, so one new path may be reported twice;
    // takePath drops the repeat. setText does not set this signal off, so setSocketPath needs no
    // m_setting guard.
    connect(m_path, &QLineEdit::editingFinished, this, &PcClockWindow::takePath);
    connect(m_lineDelay, &QDoubleSpinBox::valueChanged, this, [this](double ms) {
        if (!m_setting)
            emit lineDelayChanged(ms);
    });
    connect(m_save, &QPushButton::clicked, this, &PcClockWindow::saveCsv);
    auto *close = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(close, &QShortcut::activated, this, &QWidget::close);
}

void PcClockWindow::setMode(Mode mode)
{
    // setChecked emits idToggled before it returns, so the flag need stand just around the call.
    // Without it, opening the window in chrony mode would look like the user's choice and be
    // stored and announced again.
    m_setting = true;
    (mode == Mode::FeedChrony ? m_chronyMode : m_stepMode)->setChecked(true);
    m_setting = false;
}

PcClockWindow::Mode PcClockWindow::mode() const
{
    return m_chronyMode->isChecked() ? Mode::FeedChrony : Mode::StepPcClock;
}

void PcClockWindow::setStateText(const QString &text)
{
    m_state->setText(text);
}

void PcClockWindow::setReaderText(const QString &text)
{
    m_reader->setText(text);
}

void PcClockWindow::setSocketPath(const QString &path)
{
    // m_socketPath is the path in use, while the field may hold one half typed. Both are set here,
    // so a later end of editing finds no difference and emits nothing.
    m_socketPath = path;
    m_path->setText(path);
}

void PcClockWindow::setLineDelayMs(double ms)
{
    m_setting = true;
    m_lineDelay->setValue(ms);
    m_setting = false;
}

double PcClockWindow::lineDelayMs() const
{
    return m_lineDelay->value();
}

void PcClockWindow::setAdapterHint(const QString &text)
{
    m_hint->setPlainText(text);
    // An empty text clears the field and hides the whole box, title included.
    m_hintBox->setVisible(!text.isEmpty());
}

void PcClockWindow::placeOnScreen(QPoint centre)
{
    QRect area;
    if (m_screenArea) {
        area = m_screenArea();
    } else {
        // Without a parent the window goes by the screen it is on itself.
        const QWidget *on = parentWidget() ? parentWidget() : this;
        if (const QScreen *s = on->screen())
            area = s->availableGeometry();
    }
    // With no known free area the window keeps the size and place it has.
    if (area.isEmpty())
        return;
    // The window manager's frame is known once a window is shown: the panel's, where it is,
    // will be this one's too; before that, a title bar.
    QMargins frame(0, style()->pixelMetric(QStyle::PM_TitleBarHeight), 0, 0);
    if (const QWidget *panel = parentWidget() ? parentWidget()->window() : nullptr;
        panel && panel->isVisible()) {
        const QRect outer = panel->frameGeometry();
        const QRect inner = panel->geometry();
        // Each margin is the gap between the panel's outer and inner edge: outer top 100 and inner
        // top 130 give 30 for the title bar.
        frame = QMargins(inner.left() - outer.left(), inner.top() - outer.top(),
                         outer.right() - inner.right(), outer.bottom() - inner.bottom());
    }
    // setGeometry places the area inside the frame, so the frame's margins are handed over along
    // with the sizes.
    setGeometry(placeInside(sizeHint(), minimumSizeHint(), area, frame, centre));
}

void PcClockWindow::takePath()
{
    const QString typed = m_path->text().trimmed();
    // An empty path names no socket: the one in use stays.
    if (typed.isEmpty()) {
        m_path->setText(m_socketPath);
        return;
    }
    if (typed == m_socketPath)
        return;
    // Stored before the signal, so a slot that asks for socketPath() gets the new path.
    m_socketPath = typed;
    emit socketPathChanged(typed);
}

void PcClockWindow::setMismatch(const QString &text)
{
    // The panel calls this for each measured frame; an unchanged text must not cost another count
    // of the history.
    if (text == m_mismatch)
        return;
    m_mismatch = text;
    historyChanged();
}

void PcClockWindow::historyChanged()
{
    // Hidden, the window only notes it: counting an hour of points is for when it shows.
    m_stale = true;
    if (isVisible())
        refresh();
}

void PcClockWindow::showEvent(QShowEvent *event)
{
    // m_stale starts out true, so the first showing fills the labels and the plot; a later one
    // recounts if something changed while the window was hidden.
    QWidget::showEvent(event);
    if (m_stale)
        refresh();
}

void PcClockWindow::refresh()
{
    m_stale = false;
    // One reading of the clock serves the minute, the hour, the late frames and the plot, so they
    // all end at the same instant. It must be the clock the history's points are stamped with.
    const steady_clock::time_point now = m_now();
    m_minuteStats->setText(
        pctime::statsText(tr("Last minute"), m_history.lastMinute(now), m_mismatch));
    m_hourStats->setText(pctime::statsText(tr("Last hour"), m_history.lastHour(now), m_mismatch));
    // Frames held up on their way: shown, never stepped on or fed.
    m_lateFrames->setText(
        tr("late frames: %1 in the last hour").arg(m_history.lateInLastHour(now)));
    m_plot->setNow(now);
}

void PcClockWindow::saveCsv()
{
    // The time in the suggested name keeps saves apart to the second: one made at 14:05:07 ends in
    // -140507.csv.
    const QString suggested = QDir::home().filePath(
        QStringLiteral("horavane3-offsets-%1.csv")
            .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"))));
    const QString path = m_chooser(this, suggested);
    // Cancelled: nothing is written, and the result of an earlier save stays on show.
    if (path.isEmpty())
        return;
    // The history is written as it stands after the dialog closes, with points that came while it
    // was open. A failure is told beside the button, with the path and the reason, and not in a
    // box.
    const Status saved = pctime::writeOffsetCsv(m_history, path);
    if (!saved.ok())
        m_saveResult->setText(tr("Could not save %1: %2").arg(path, saved.description()));
    else
        m_saveResult->setText(
            tr("Saved %1 to %2")
                .arg(pctime::pointCount(qsizetype(m_history.points().size())), path));
    m_saveResult->show();
}

} // namespace hv::panel
