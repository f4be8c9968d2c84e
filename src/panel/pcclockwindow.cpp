// SPDX-License-Identifier: MIT
#include "pcclockwindow.h"

#include "accessroles.h"
#include "appearance.h"
#include "pctime/chronyfeed.h"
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
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSaveFile>
#include <QScreen>
#include <QShortcut>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace hv::panel {

using std::chrono::steady_clock;

namespace {

// "+0.412 ms"; a value that rounds to zero is "+0.000 ms", never "-0.000 ms".
QString signedMs(double ms)
{
    double rounded = std::round(ms * 1000.0) / 1000.0;
    if (rounded == 0.0)
        rounded = 0.0;
    return QString::asprintf("%+.3f ms", rounded);
}

// "1 point", "60 points".
QString pointCount(qsizetype count)
{
    return count == 1 ? PcClockWindow::tr("1 point") : PcClockWindow::tr("%1 points").arg(count);
}

// 1, 2 or 5 times a power of ten, so that about `ticks` of them span `span`.
double niceStep(double span, int ticks)
{
    const double raw = span / ticks;
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    const double f = raw / magnitude;
    return (f <= 1 ? 1 : f <= 2 ? 2 : f <= 5 ? 5 : 10) * magnitude;
}

// A tick's label with as many decimals as the step needs: "+0.5", "-2", "+0.02".
QString tickLabel(double value, double step)
{
    const int decimals = step >= 1 ? 0 : int(std::ceil(-std::log10(step) - 1e-9));
    if (std::abs(value) < step / 1000)
        value = 0;
    return (value > 0 ? QStringLiteral("+") : QString()) + QString::number(value, 'f', decimals);
}

// The points of the hour that ends at `now`, as a range of the history's deque.
template<typename Points> auto hourOf(const Points &points, steady_clock::time_point now)
{
    const auto byArrival = [](steady_clock::time_point t, const reports::OffsetPoint &p) {
        return t < p.arrived;
    };
    const auto end = std::upper_bound(points.begin(), points.end(), now, byArrival);
    const auto begin =
        std::upper_bound(points.begin(), end, now - reports::OffsetHistory::Span, byArrival);
    return std::make_pair(begin, end);
}

QString defaultSaveFileChooser(QWidget *parent, const QString &suggested)
{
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
    label->setFocusPolicy(Qt::StrongFocus);
    label->setWordWrap(true);
}

} // namespace

// ---------------------------------------------------------------------------------------------

OffsetPlot::OffsetPlot(const reports::OffsetHistory &history, QWidget *parent)
    : QWidget(parent)
    , m_history(history)
{
    setObjectName(QStringLiteral("offsetPlot"));
    setFocusPolicy(Qt::StrongFocus); // so a screen reader can land on it and read its summary
    setAccessibleName(tr("PC minus clock over the last hour"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void OffsetPlot::setNow(steady_clock::time_point now)
{
    m_now = now;
    setAccessibleDescription(summary());
    update();
}

OffsetPlot::Scale OffsetPlot::scale() const
{
    const auto [begin, end] = hourOf(m_history.points(), m_now);
    Scale s;
    if (begin == end)
        return s;
    const auto [low, high] = std::minmax_element(begin, end, [](const auto &a, const auto &b) {
        return a.pcMinusClockMs < b.pcMinusClockMs;
    });
    double lo = low->pcMinusClockMs;
    double hi = high->pcMinusClockMs;
    // A flat line sits in the middle of a millisecond; otherwise a margin keeps the extremes
    // off the frame.
    if (hi - lo < 0.01) {
        lo -= 0.5;
        hi += 0.5;
    } else {
        const double margin = (hi - lo) * 0.05;
        lo -= margin;
        hi += margin;
    }
    s.step = niceStep(hi - lo, 4);
    s.low = std::floor(lo / s.step) * s.step;
    s.high = std::ceil(hi / s.step) * s.step;
    return s;
}

QRectF OffsetPlot::plotArea() const
{
    const QFontMetrics fm(font());
    const qreal left = fm.horizontalAdvance(QStringLiteral("+000.000")) + 10;
    const qreal top = fm.height() + 8;
    const qreal bottom = 2 * fm.height() + 8;
    return QRectF(left, top, std::max<qreal>(1, width() - left - 12),
                  std::max<qreal>(1, height() - top - bottom));
}

QPointF OffsetPlot::position(const reports::OffsetPoint &p, const Scale &s,
                             const QRectF &area) const
{
    using Seconds = std::chrono::duration<double>;
    const double age = Seconds(m_now - p.arrived).count();
    const double span = Seconds(reports::OffsetHistory::Span).count();
    const double x = area.right() - age / span * area.width();
    const double y = area.bottom() - (p.pcMinusClockMs - s.low) / (s.high - s.low) * area.height();
    return {x, y};
}

std::vector<OffsetPlot::Mark> OffsetPlot::marks() const
{
    const auto [begin, end] = hourOf(m_history.points(), m_now);
    const Scale s = scale();
    const QRectF area = plotArea();
    std::vector<Mark> marks;
    marks.reserve(std::size_t(end - begin));
    for (auto p = begin; p != end; ++p)
        marks.push_back({position(*p, s, area), p->use == reports::OffsetUse::Stepped});
    return marks;
}

QString OffsetPlot::summary() const
{
    const auto [begin, end] = hourOf(m_history.points(), m_now);
    if (begin == end)
        return tr("No confirmed frame in the last hour.");
    const auto count = int(end - begin);
    const auto steps = int(std::count_if(
        begin, end, [](const auto &p) { return p.use == reports::OffsetUse::Stepped; }));
    const auto [low, high] = std::minmax_element(begin, end, [](const auto &a, const auto &b) {
        return a.pcMinusClockMs < b.pcMinusClockMs;
    });
    return tr("%1 over the last hour, from %2 to %3; %4.")
        .arg(pointCount(count), signedMs(low->pcMinusClockMs), signedMs(high->pcMinusClockMs),
             steps == 0   ? tr("no step of the PC clock")
             : steps == 1 ? tr("the PC clock was stepped once")
                          : tr("the PC clock was stepped %1 times").arg(steps));
}

void OffsetPlot::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    const QColor ink(0x20, 0x20, 0x20);
    const QColor grid(0xD8, 0xD8, 0xD8);
    const QFontMetrics fm(font());
    const QRectF area = plotArea();
    const Scale s = scale();

    // Grid and labels: a line per tick of milliseconds, one per ten minutes.
    painter.setPen(grid);
    for (double v = s.low; v <= s.high + s.step / 2; v += s.step) {
        const qreal y = area.bottom() - (v - s.low) / (s.high - s.low) * area.height();
        painter.setPen(std::abs(v) < s.step / 1000 ? ink : grid);
        painter.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
        painter.setPen(ink);
        const QRectF label(0, y - fm.height() / 2.0, area.left() - 6, fm.height());
        painter.drawText(label, Qt::AlignRight | Qt::AlignVCenter, tickLabel(v, s.step));
    }
    for (int minutesAgo = 60; minutesAgo >= 0; minutesAgo -= 10) {
        const qreal x = area.right() - minutesAgo / 60.0 * area.width();
        painter.setPen(grid);
        painter.drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
        painter.setPen(ink);
        const QString text = minutesAgo ? QString::number(-minutesAgo) : tr("now");
        const QRectF label(x - 30, area.bottom() + 2, 60, fm.height());
        painter.drawText(label, Qt::AlignHCenter | Qt::AlignTop, text);
    }
    painter.drawText(
        QRectF(area.left(), area.bottom() + 2 + fm.height(), area.width(), fm.height()),
        Qt::AlignHCenter | Qt::AlignTop, tr("minutes ago"));
    painter.drawText(QRectF(4, 2, width() / 2.0, fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     tr("ms, PC minus clock"));
    painter.drawRect(area);

    // The legend, top right: a dot is a measured offset, a triangle a step of the PC's clock.
    const QString stepped = tr("PC stepped");
    const QString measured = tr("offset");
    qreal x = width() - 12 - fm.horizontalAdvance(stepped);
    const qreal middle = 2 + fm.height() / 2.0;
    painter.drawText(QPointF(x, 2 + fm.ascent()), stepped);
    x -= 12;
    QPainterPath triangle;
    triangle.moveTo(x, middle - 5);
    triangle.lineTo(x - 4, middle + 3);
    triangle.lineTo(x + 4, middle + 3);
    triangle.closeSubpath();
    painter.fillPath(triangle, stepColour());
    x -= 16 + fm.horizontalAdvance(measured);
    painter.drawText(QPointF(x, 2 + fm.ascent()), measured);
    painter.fillRect(QRectF(x - 8, middle - 1.5, 3, 3), pointColour());

    const std::vector<Mark> all = marks();
    if (all.empty()) {
        painter.drawText(area, Qt::AlignCenter, tr("No confirmed frame in the last hour"));
    }
    // Dots first, steps on top of them.
    for (const Mark &m : all) {
        if (!m.stepped)
            painter.fillRect(QRectF(m.at.x() - 1.5, m.at.y() - 1.5, 3, 3), pointColour());
    }
    for (const Mark &m : all) {
        if (!m.stepped)
            continue;
        QPainterPath mark;
        mark.moveTo(m.at.x(), m.at.y() - 5);
        mark.lineTo(m.at.x() - 4, m.at.y() + 3);
        mark.lineTo(m.at.x() + 4, m.at.y() + 3);
        mark.closeSubpath();
        painter.fillPath(mark, stepColour());
    }

    if (hasFocus()) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
}

// ---------------------------------------------------------------------------------------------

PcClockWindow::PcClockWindow(const reports::OffsetHistory &history, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_history(history)
    , m_chooser(defaultSaveFileChooser)
    , m_now([] { return steady_clock::now(); })
    , m_socketPath(QString::fromLatin1(reports::DefaultChronySocket))
{
    installAccessibleRoles();
    setObjectName(QStringLiteral("PcClockWindow"));
    setWindowTitle(tr("PC Clock"));
    setPalette(look::panelPalette());
    setAutoFillBackground(true);

    m_plot = new OffsetPlot(history, this);

    m_minuteStats = new QLabel(this);
    m_minuteStats->setObjectName(QStringLiteral("minuteStats"));
    makeReadable(m_minuteStats);
    m_hourStats = new QLabel(this);
    m_hourStats->setObjectName(QStringLiteral("hourStats"));
    makeReadable(m_hourStats);
    m_lateFrames = new QLabel(this);
    m_lateFrames->setObjectName(QStringLiteral("lateFrames"));
    makeReadable(m_lateFrames);

    auto *modeBox = new QGroupBox(tr("Keeping the PC's time"), this);
    m_stepMode = new QRadioButton(tr("Step the PC clock"), modeBox);
    m_stepMode->setObjectName(QStringLiteral("stepMode"));
    m_chronyMode = new QRadioButton(tr("Feed chrony"), modeBox);
    m_chronyMode->setObjectName(QStringLiteral("chronyMode"));
    m_chronyMode->setToolTip(
        tr("Each confirmed time frame goes to chrony, which keeps the PC's clock; %1")
            .arg(reports::chronyGroupText()));
    m_modes = new QButtonGroup(this);
    m_modes->addButton(m_stepMode, int(Mode::StepPcClock));
    m_modes->addButton(m_chronyMode, int(Mode::FeedChrony));
    m_stepMode->setChecked(true);
    m_state = new QLabel(modeBox);
    m_state->setObjectName(QStringLiteral("modeState"));
    makeReadable(m_state);
    m_reader = new QLabel(modeBox);
    m_reader->setObjectName(QStringLiteral("lineReader"));
    makeReadable(m_reader);

    m_path = new QLineEdit(m_socketPath, modeBox);
    m_path->setObjectName(QStringLiteral("socketPath"));
    m_path->setAccessibleName(tr("chrony socket"));
    m_lineDelay = new QDoubleSpinBox(modeBox);
    m_lineDelay->setObjectName(QStringLiteral("lineDelay"));
    m_lineDelay->setAccessibleName(tr("Line delay"));
    m_lineDelay->setRange(-1000.0, 1000.0);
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
    auto *stateCaption = new QLabel(tr("State:"), modeBox);
    stateCaption->setBuddy(m_state);
    form->addRow(stateCaption, m_state);
    // Whether frames are stamped the moment they come, whatever else the machine does.
    auto *readerCaption = new QLabel(tr("Line reader:"), modeBox);
    readerCaption->setBuddy(m_reader);
    form->addRow(readerCaption, m_reader);
    auto *pathCaption = new QLabel(tr("chrony &socket:"), modeBox);
    pathCaption->setBuddy(m_path);
    form->addRow(pathCaption, m_path);
    auto *delayCaption = new QLabel(tr("&Line delay:"), modeBox);
    delayCaption->setBuddy(m_lineDelay);
    form->addRow(delayCaption, m_lineDelay);

    m_hintBox = new QGroupBox(tr("Serial adapter"), this);
    m_hint = new QPlainTextEdit(m_hintBox);
    m_hint->setObjectName(QStringLiteral("adapterHint"));
    m_hint->setAccessibleName(tr("Serial adapter hint"));
    m_hint->setReadOnly(true);
    m_hint->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_hint->setFocusPolicy(Qt::StrongFocus);
    m_hint->setTabChangesFocus(true);
    m_hint->setMaximumHeight(6 * fontMetrics().height());
    auto *hintLayout = new QVBoxLayout(m_hintBox);
    hintLayout->addWidget(m_hint);
    m_hintBox->hide();

    m_save = new QPushButton(tr("Save as &CSV…"), this);
    m_save->setObjectName(QStringLiteral("saveCsv"));
    m_save->setAccessibleName(tr("Save as CSV"));
    m_save->setAutoDefault(false);
    m_saveResult = new QLabel(this);
    m_saveResult->setObjectName(QStringLiteral("saveResult"));
    makeReadable(m_saveResult);
    m_saveResult->hide(); // until there is a result to read
    auto *saveRow = new QHBoxLayout;
    saveRow->addWidget(m_save);
    saveRow->addWidget(m_saveResult, 1);
    saveRow->addStretch(); // the button keeps its size while there is no result beside it

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_plot, 1);
    layout->addWidget(m_minuteStats);
    layout->addWidget(m_hourStats);
    layout->addWidget(m_lateFrames);
    layout->addWidget(modeBox);
    layout->addWidget(m_hintBox);
    layout->addLayout(saveRow);

    // The keyboard's order is the reading order.
    setTabOrder(m_plot, m_minuteStats);
    setTabOrder(m_minuteStats, m_hourStats);
    setTabOrder(m_hourStats, m_lateFrames);
    setTabOrder(m_lateFrames, m_stepMode);
    setTabOrder(m_stepMode, m_chronyMode);
    setTabOrder(m_chronyMode, m_state);
    setTabOrder(m_state, m_reader);
    setTabOrder(m_reader, m_path);
    setTabOrder(m_path, m_lineDelay);
    setTabOrder(m_lineDelay, m_hint);
    setTabOrder(m_hint, m_save);
    setTabOrder(m_save, m_saveResult);

    connect(m_modes, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        if (checked && !m_setting)
            emit modeChanged(Mode(id));
    });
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
    m_hintBox->setVisible(!text.isEmpty());
}

void PcClockWindow::placeOnScreen(QPoint centre)
{
    QRect area;
    if (m_screenArea) {
        area = m_screenArea();
    } else {
        const QWidget *on = parentWidget() ? parentWidget() : this;
        if (const QScreen *s = on->screen())
            area = s->availableGeometry();
    }
    if (area.isEmpty())
        return;
    // The window manager's frame is known once a window is shown: the panel's, where it is,
    // will be this one's too; before that, a title bar.
    QMargins frame(0, style()->pixelMetric(QStyle::PM_TitleBarHeight), 0, 0);
    if (const QWidget *panel = parentWidget() ? parentWidget()->window() : nullptr;
        panel && panel->isVisible()) {
        const QRect outer = panel->frameGeometry();
        const QRect inner = panel->geometry();
        frame = QMargins(inner.left() - outer.left(), inner.top() - outer.top(),
                         outer.right() - inner.right(), outer.bottom() - inner.bottom());
    }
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
    m_socketPath = typed;
    emit socketPathChanged(typed);
}

void PcClockWindow::setMismatch(const QString &text)
{
    if (text == m_mismatch)
        return;
    m_mismatch = text;
    historyChanged();
}

QString PcClockWindow::mismatchText(const reports::Measurement &frame, std::optional<int> clockZone)
{
    if (!frame.measured() || !frame.mismatch())
        return QString();
    const QString zones = reports::zoneMismatch(*frame.at.offset, clockZone, frame.at.pcAtArrival);
    if (zones.isEmpty())
        return tr("the clock and the PC are %1 apart").arg(reports::spanText(*frame.at.offset));
    return tr("the clock and the PC keep different zones (%1)").arg(zones);
}

QString PcClockWindow::statsText(const QString &window, const reports::OffsetStats &stats,
                                 const QString &mismatch)
{
    // A mismatch is no offset: its frames are confirmed, but none is plotted.
    if (stats.count == 0)
        return mismatch.isEmpty() ? tr("%1: no confirmed frame").arg(window)
                                  : tr("%1: %2").arg(window, mismatch);
    const QString text =
        tr("%1, %2: last %3, mean %4, std dev %5, min %6, max %7")
            .arg(window, pointCount(qsizetype(stats.count)), signedMs(stats.lastMs),
                 signedMs(stats.meanMs), QString::asprintf("%.3f ms", stats.stdDevMs),
                 signedMs(stats.minMs), signedMs(stats.maxMs));
    return mismatch.isEmpty() ? text : tr("%1; since then %2").arg(text, mismatch);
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
    QWidget::showEvent(event);
    if (m_stale)
        refresh();
}

void PcClockWindow::refresh()
{
    m_stale = false;
    const steady_clock::time_point now = m_now();
    m_minuteStats->setText(statsText(tr("Last minute"), m_history.lastMinute(now), m_mismatch));
    m_hourStats->setText(statsText(tr("Last hour"), m_history.lastHour(now), m_mismatch));
    // Frames held up on their way: shown, never stepped on or fed.
    m_lateFrames->setText(
        tr("late frames: %1 in the last hour").arg(m_history.lateInLastHour(now)));
    m_plot->setNow(now);
}

void PcClockWindow::saveCsv()
{
    const QString suggested = QDir::home().filePath(
        QStringLiteral("horavane3-offsets-%1.csv")
            .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"))));
    const QString path = m_chooser(this, suggested);
    if (path.isEmpty())
        return;
    QSaveFile file(path);
    const QByteArray csv = m_history.csv();
    if (!file.open(QIODevice::WriteOnly) || file.write(csv) != csv.size() || !file.commit())
        m_saveResult->setText(tr("Could not save %1: %2").arg(path, file.errorString()));
    else
        m_saveResult->setText(
            tr("Saved %1 to %2").arg(pointCount(qsizetype(m_history.points().size())), path));
    m_saveResult->show();
}

} // namespace hv::panel
