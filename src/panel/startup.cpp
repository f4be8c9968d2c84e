// Start-up, the panel's own options (port, update switch, period, tools), and shutdown.
#include "panel/hv7panel.h"

#include "link/commandframe.h"
#include "link/seriallink.h"
#include "link/typednumber.h"
#include "panel/filepickers.h"
#include "panel/preferences.h"
#include "panel/warnings.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <cmath>
#include <limits>

namespace hv::panel {

namespace {

// The period rule's number: the absolute value of the text's leading number, rounded half to
// even, at least 1; nullopt when it does not fit 16 bits.
std::optional<std::int16_t> periodValue(const QString &text)
{
    const double rounded = link::roundHalfEven(std::abs(link::leadingNumber(text)));
    if (rounded > std::numeric_limits<std::int16_t>::max())
        return std::nullopt;
    return rounded == 0 ? std::int16_t{1} : static_cast<std::int16_t>(rounded);
}

Status periodFailure(const QString &text)
{
    return Status::failure(
        QObject::tr("The update period \"%1\" is out of range (1 to 9999)").arg(text));
}

} // namespace

void Hv7Panel::connectOptions()
{
    connect(CommSel, &QComboBox::activated, this, [this] { portSelection(); });
    connect(UpdateEnable, &QCheckBox::toggled, this,
            [this](bool checked) { stored(m_prefs.storeUpdateEnabled(checked)); });
    connect(UpdateVal, &QLineEdit::textChanged, this,
            [this](const QString &t) { warn(periodRule(t)); });
    UpdateVal->installEventFilter(this);
    connect(ToolButton, &QPushButton::clicked, this, &Hv7Panel::toolsToggle);
}

void Hv7Panel::startUp()
{
    // Narrow: the tools column lies beyond the window's right edge.
    setFixedSize(NarrowWidth, ClientHeight);

    // The stored port; selecting its row opens it.
    const auto port = m_prefs.port();
    warn(port.status);
    if (port.value)
        CommNum = *port.value;
    warn(selectCommRow(CommNum - 1));

    // Stale input from before we were listening means nothing.
    warn(m_link.discardInput());

    // The update switch; a change stores the same value again.
    const auto enabled = m_prefs.updateEnabled();
    warn(enabled.status);
    if (enabled.value)
        UpdateEnable->setChecked(*enabled.value);

    // The update period; the change of text runs the period rule.
    UpdateVal->setText(m_prefs.updatePeriod());
    if (const auto rate = periodValue(UpdateVal->text()))
        UpdateRate = *rate;
    else
        warn(periodFailure(UpdateVal->text()));

    // The first PC clock update comes with the second time frame; the GNSS mode list shows
    // its heading.
    Secctr = 2;
    GnssTimeMode->setCurrentIndex(0);

    // The DST file pickers, each change running its reaction as a user's would.
    warn(Drive1->setDrive(platformPath(m_prefs.drive())));
    warn(Dir1->setPath(platformPath(m_prefs.directory())));
    warn(File1->setPath(Dir1->path()));
    const auto fileIndex = m_prefs.fileIndex();
    warn(fileIndex.status);
    if (fileIndex.value)
        warn(File1->selectRow(*fileIndex.value));

    // Ask the clock for its settings; the answer arrives as a settings dump.
    warn(m_link.write(link::readDeviceFrame()));

    CommSel->setFocus();
    // From now on each completed frame arms the tick; with nothing arriving, nothing runs.
    // Frames may already wait: a box opened above lets bytes in while it is up.
    m_ticking = true;
    armTick();
}

Status Hv7Panel::selectCommRow(int row)
{
    if (row < 0 || row >= CommSel->count())
        return Status::failure(
            tr("The stored serial port Com%1 does not exist; choose one of Com1 to Com50")
                .arg(row + 1));
    CommSel->setCurrentIndex(row);
    portSelection();
    return Status::success();
}

void Hv7Panel::portSelection()
{
    PortError = 0;
    const auto guard = [this](const Status &s) {
        if (!s.ok()) {
            PortError = 1;
            m_warnings.warn(s.description());
        }
    };
    const QVariant port = CommSel->currentData();
    if (port.isValid())
        CommNum = static_cast<std::int16_t>(port.toInt());
    else
        guard(Status::failure(tr("No serial port is selected")));
    if (m_link.isOpen()) {
        m_link.close();
        showStale();
    }
    m_link.setPortNumber(CommNum);
    guard(m_link.open());
    if (PortError == 0)
        stored(m_prefs.storePort(CommNum));
}

Status Hv7Panel::periodRule(const QString &text)
{
    const auto rate = periodValue(text);
    if (!rate)
        return periodFailure(text);
    UpdateRate = *rate;
    stored(m_prefs.storeUpdatePeriod(UpdateRate));
    return Status::success();
}

bool Hv7Panel::eventFilter(QObject *watched, QEvent *event)
{
    // The period box takes digits and backspace; escape empties it; other characters are dropped.
    if (watched == UpdateVal && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const QString text = key->text();
        if (text.isEmpty() || key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab ||
            key->key() == Qt::Key_Delete)
            return false;
        const QChar c = text.at(0);
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c.unicode() == 8)
            return false;
        if (c.unicode() == 27) {
            UpdateVal->clear();
            return false;
        }
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void Hv7Panel::toolsToggle()
{
    if (ToolsToggle == 0) {
        ToolsToggle = 1;
        setFixedSize(WideWidth, ClientHeight);
        Frame3->show();
    } else {
        ToolsToggle = 0;
        setFixedSize(NarrowWidth, ClientHeight);
        Frame3->hide();
    }
}

void Hv7Panel::shutDown()
{
    if (m_shutDown)
        return;
    m_shutDown = true;
    stored(m_prefs.storePickers(Dir1->path(), Drive1->drive(), File1->selectedRow()));
}

void Hv7Panel::closeEvent(QCloseEvent *event)
{
    stopTicking();
    shutDown();
    m_link.close();
    QWidget::closeEvent(event);
}

void Hv7Panel::stored(bool ok)
{
    // One box per run is enough to tell the user their choices will not be kept.
    if (!ok && !m_prefsWarned) {
        m_prefsWarned = true;
        m_warnings.warn(tr("Could not save preferences to %1").arg(m_prefs.location()));
    }
}

} // namespace hv::panel
