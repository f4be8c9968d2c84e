// SPDX-License-Identifier: MIT
// Start-up, the panel's own options (port, update switch, period, tools), and shutdown.
#include "panel/hv7panel.h"

#include "common/buildinfo.h"
#include "common/typednumber.h"
#include "link/commandframe.h"
#include "link/portmap.h"
#include "link/serialdevices.h"
#include "link/seriallink.h"
#include "panel/controlkinds.h"
#include "panel/filepickers.h"
#include "panel/nextstep.h"
#include "panel/periodbox.h"
#include "panel/warnings.h"
#include "prefs/preferences.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QTimer>

#include <cmath>
#include <limits>

namespace hv::panel {

namespace {

// UpdateRate is a 16-bit number: a stored period may be as long as that. Typing gives at most
// four digits.
constexpr int LongestPeriod = std::numeric_limits<std::int16_t>::max();
constexpr int LongestTypedPeriod = 9999;

// The period rule's number: the absolute value of the text's leading number, rounded half to
// even, at least 1; nullopt where it does not fit in 16 bits.
std::optional<std::int16_t> periodValue(const QString &text)
{
    const double rounded = roundHalfEven(std::abs(leadingNumber(text)));
    if (!(rounded <= LongestPeriod))
        return std::nullopt;
    return rounded == 0 ? std::int16_t{1} : static_cast<std::int16_t>(rounded);
}

Status periodFailure(const QString &text)
{
    return Status::failure(QObject::tr("The update period \"%1\" is out of range (1 to %2)\n"
                                       "Type a period of 1 to %3 seconds.")
                               .arg(text)
                               .arg(LongestPeriod)
                               .arg(LongestTypedPeriod));
}

// The period used when the stored one does not fit.
constexpr std::int16_t DefaultPeriod = 10;

} // namespace

void Hv7Panel::connectOptions()
{
    connect(CommSel, &QComboBox::activated, this, [this] { portSelection(); });
    connect(UpdateEnable, &QCheckBox::toggled, this, [this](bool checked) {
        m_steps.switched(checked);
        stored(m_prefs.storeUpdateEnabled(checked));
    });
    connect(UpdateVal, &QLineEdit::textChanged, this,
            [this](const QString &t) { warn(periodRule(t)); });
    // Keys pass the key filter, then, with paste and drops, the box's input rule: digits, at
    // most four characters.
    UpdateVal->installEventFilter(this);
    new PeriodBoxInput(UpdateVal);
    connect(ToolButton, &QPushButton::clicked, this, &Hv7Panel::toolsToggle);
    connect(PcClockReadout, &QPushButton::clicked, this, [this] { openPcClockWindow(); });
}

void Hv7Panel::startUp(std::optional<int> givenPort)
{
    m_log.info(tr("Horavane 3 %1 started").arg(QLatin1String(build::Version)));
    // Narrow: the tools column lies beyond the window's right edge.
    fitToScreen();

    // A store that could not be read as it stood says so once, before anything else.
    if (!m_prefs.readProblem().isEmpty()) {
        m_warnings.warn(m_prefs.readProblem());
        // It said that nothing is saved; one box is enough.
        m_prefsWarned = !m_prefs.canSave();
    }

    // The port rows name their devices, without the system's descriptions, which take tens of
    // milliseconds to gather: the list reads them when it opens.
    showPortRows({});
    // The stored port, or the one the command line names; selecting its row opens it. A stored
    // value that names no port gets one box, and the steps that need a port then pass without
    // boxes of their own.
    auto port = m_prefs.port();
    if (givenPort)
        port = {static_cast<std::int16_t>(*givenPort), Status::success()};
    warn(port.status);
    if (port.value) {
        CommNum = *port.value;
        warn(selectCommRow(CommNum - 1));
        // Stale input from before we were listening means nothing. A port that did not open
        // has had its box; the steps that need it pass without boxes of their own.
        if (m_link.isOpen())
            warnPort(m_link.discardInput());
    }
    if (m_shutDown)
        return;

    // The update switch; a change stores the same value again.
    const auto enabled = m_prefs.updateEnabled();
    warn(enabled.status);
    if (enabled.value)
        UpdateEnable->setChecked(*enabled.value);
    m_steps.switched(UpdateEnable->isChecked());
    // How the PC's time is kept: stepped by the panel, or chrony fed.
    restorePcTimeMode();

    // The update period, shown as stored and used as it is; the change of text runs the period
    // rule, which stores it again. One that does not fit in 16 bits gets one box, and the
    // default is shown and used in its place; what the user stored stays until they type one.
    const QString period = m_prefs.updatePeriod();
    auto *periodBox = UpdateVal->findChild<PeriodBoxInput *>();
    if (periodValue(period)) {
        periodBox->show(period);
    } else {
        m_warnings.warn(tr("The stored update period \"%1\" is out of range (1 to %2); the "
                           "panel uses %3 s\nType a period of 1 to %4 seconds to change it.")
                            .arg(period)
                            .arg(LongestPeriod)
                            .arg(DefaultPeriod)
                            .arg(LongestTypedPeriod));
        const QSignalBlocker unstored(UpdateVal);
        periodBox->show(QString::number(DefaultPeriod));
    }
    UpdateRate = periodValue(UpdateVal->text()).value_or(DefaultPeriod);
    if (m_shutDown)
        return;

    // The first PC clock update comes with the second time frame; the GNSS mode list shows
    // its heading.
    Secctr = 2;
    GnssTimeMode->setCurrentIndex(0);

    restoreDstPlace();
    if (m_shutDown)
        return;
    m_startedUp = true;

    // Ask the clock for its settings; the answer arrives as a settings dump. From now on a
    // port picked asks for itself.
    if (m_link.isOpen())
        warnPort(sendToClock(link::readDeviceFrame()));
    m_pickReads = true;

    CommSel->setFocus();
    // From now on each completed frame arms the tick; with nothing arriving, nothing runs.
    // Frames may already wait: a box opened above lets bytes in while it is up.
    m_ticking = true;
    armTick();
}

void Hv7Panel::restoreDstPlace()
{
    // The DST file pickers, each change running its reaction as a user's would. A stored
    // folder that is gone (a stick unplugged) leaves the pickers on one that exists, and the
    // stored place stays as it is until the user picks another.
    const QString stored = platformPath(m_prefs.directory());
    QString folder = stored;
    for (const QString &candidate :
         {stored, prefs::Preferences::defaultDirectory(), QDir::rootPath()}) {
        if (QFileInfo(candidate).isDir()) {
            folder = candidate;
            break;
        }
    }
    warn(Drive1->setDrive(driveFor(folder, platformPath(m_prefs.drive()))));
    warn(Dir1->setPath(folder));
    // The file list, pointed at the folder, has no file selected. The folder reaction may have
    // read it already; a large folder is not read twice for that.
    if (File1->path() == Dir1->path())
        warn(File1->selectRow(-1));
    else
        warn(File1->setPath(Dir1->path()));
    if (folder != stored) {
        // Noted before the box: a stop signal while it is open must not store the fallback.
        m_fallbackPlace = {Dir1->path(), File1->selectedRow()};
        warnAbout(eventlog::Subject::DstFile,
                  tr("The DST file folder %1 is not available; the pickers show %2 instead, "
                     "and %1 stays stored until you pick another place")
                      .arg(stored, Dir1->path()));
        return;
    }
    const auto fileIndex = m_prefs.fileIndex();
    warn(fileIndex.status);
    warn(File1->selectRow(fileIndex.value.value_or(-1)));
    m_fallbackPlace.reset();
}

bool Hv7Panel::keepsStoredDstPlace() const
{
    // Until start-up has settled where the pickers point there is nothing to store.
    if (!m_startedUp || Dir1->path().isEmpty() || Drive1->drive().isEmpty())
        return true;
    return m_fallbackPlace && m_fallbackPlace->first == Dir1->path() &&
           m_fallbackPlace->second == File1->selectedRow();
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
            warnPort(s);
        }
    };
    const QVariant port = CommSel->currentData();
    if (port.isValid())
        CommNum = static_cast<std::int16_t>(port.toInt());
    else
        guard(Status::failure(tr("No serial port is selected")));
    if (m_link.isOpen()) {
        m_intake.tally().flush();
        m_log.info(tr("%1 closed").arg(m_link.portLabel()));
    }
    // The log's lines name the port chosen from here on. The pick wins over a lost port's
    // reopening: the intake stops that.
    m_log.setPort(QStringLiteral("Com%1").arg(CommNum));
    guard(m_intake.open(CommNum));
    showTitle();
    if (PortError != 0)
        return;
    stored(m_prefs.storePort(CommNum));
    // The controls fill from the clock on the port picked, as they do at start-up: the request
    // only reads, and the clock answers it whenever it is asked.
    // The port open answers a warning about it: the status line says so at once.
    if (!m_pickReads) {
        say(tr("%1 open").arg(m_link.portLabel()), eventlog::Subject::Port);
        return;
    }
    // What SEND SETTINGS sent went to the clock on the port before, and what its reports
    // agreed on was that clock's.
    m_sent.reset();
    m_confirmation.forget();
    if (writeFrames({link::readDeviceFrame()}))
        awaitReport(tr("%1 open; settings requested, waiting for the clock's report")
                        .arg(m_link.portLabel()),
                    eventlog::Subject::Port);
}

void Hv7Panel::refreshPortRows()
{
    showPortRows(m_devices ? m_devices->list() : QList<link::SerialDevice>());
}

void Hv7Panel::showPortRows(const QList<link::SerialDevice> &devices)
{
    int widest = 0;
    for (int row = 0; row < CommSel->count(); ++row) {
        const int port = CommSel->itemData(row).toInt();
        const QString target = link::portTarget(port, m_portsDir, devices);
        const QString text = target.isEmpty()
                                 ? QStringLiteral("Com%1").arg(port)
                                 : QStringLiteral("Com%1 \u2014 %2").arg(port).arg(target);
        CommSel->setItemText(row, text);
        widest = std::max(widest, CommSel->fontMetrics().horizontalAdvance(text));
    }
    // The open list shows the rows whole; the closed box shows the port alone. (The port list
    // is built as a PortList.)
    static_cast<controlkinds::PortList *>(CommSel)->setPopupWidth(
        widest + CommSel->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 16);
}

bool Hv7Panel::useAdapter(const link::SerialDevice &device, int port)
{
    if (!link::leadsTo(port, m_portsDir, device)) {
        // The stable name, so the port keeps to the adapter whatever socket it is plugged into.
        const QString target = device.byId.isEmpty() ? device.location : device.byId;
        const QFileInfo held(link::portEntry(port, m_portsDir));
        const bool replace = held.exists() || held.isSymLink();
        if (replace && held.isSymLink() &&
            !m_warnings.ask(tr("Com%1 leads to %2 now.\nMake it lead to %3 (%4) instead?")
                                .arg(port)
                                .arg(held.symLinkTarget(), target, device.name),
                            tr("Replace"), tr("Keep")))
            return false;
        const Status made = link::makePortEntry(port, target, m_portsDir, replace);
        if (!made.ok()) {
            m_warnings.warn(made.description());
            return false;
        }
        say(tr("Com%1 now leads to %2").arg(port).arg(target));
    }
    refreshPortRows();
    warn(selectCommRow(port - 1));
    return PortError == 0;
}

void Hv7Panel::warnPort(const Status &status)
{
    if (!status.ok())
        warnAbout(eventlog::Subject::Port, withPortNextStep(status.description()));
}

Status Hv7Panel::periodRule(const QString &text)
{
    const auto rate = periodValue(text);
    if (!rate)
        return periodFailure(text);
    UpdateRate = *rate;
    // An emptied box gives 1, stored like any period: what is stored is what runs.
    stored(m_prefs.storeUpdatePeriod(UpdateRate));
    return Status::success();
}

bool Hv7Panel::eventFilter(QObject *watched, QEvent *event)
{
    // The period box takes digits; every other character is dropped. Escape empties the box,
    // which stores a period of 1, and goes on as in any text box; the other editing keys and
    // shortcuts (backspace, delete, Ctrl+A, Ctrl+Z, ...) work as in any text box.
    if (watched == UpdateVal && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
            // An empty box is left alone: its period was stored when it was emptied.
            if (!UpdateVal->text().isEmpty())
                UpdateVal->clear();
            return false;
        }
        const QString text = key->text();
        if (text.isEmpty() ||
            (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) != 0)
            return false;
        const QChar c = text.at(0);
        if (c.isDigit() && c.unicode() < 128)
            return false;
        return c.unicode() >= 32 && c.unicode() != 127;
    }
    return QWidget::eventFilter(watched, event);
}

void Hv7Panel::toolsToggle()
{
    if (ToolsToggle == 0) {
        ToolsToggle = 1;
        fitToScreen();
        Frame3->show();
        ToolsColumn->show();
    } else {
        ToolsToggle = 0;
        fitToScreen();
        Frame3->hide();
        ToolsColumn->hide();
    }
}

void Hv7Panel::shutDown()
{
    if (m_shutDown)
        return;
    m_shutDown = true;
    m_intake.tally().flush();
    m_steps.close();
    m_log.info(tr("Panel closed"));
    if (keepsStoredDstPlace())
        return;
    stored(m_prefs.storePickers(Dir1->path(), Drive1->drive(), File1->selectedRow()));
}

void Hv7Panel::closeEvent(QCloseEvent *event)
{
    stopTicking();
    shutDown();
    m_intake.close();
    QWidget::closeEvent(event);
}

void Hv7Panel::stored(bool ok)
{
    // One box per run is enough to tell the user their choices will not be kept.
    if (!ok && !m_prefsWarned) {
        m_prefsWarned = true;
        const QString why = m_prefs.whyNotSaved();
        m_warnings.warn(tr("Could not save preferences to %1: %2\n%3")
                            .arg(m_prefs.location(), why, savingNextStep(why)));
    }
}

} // namespace hv::panel
