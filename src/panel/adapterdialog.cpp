// SPDX-License-Identifier: MIT
#include "panel/adapterdialog.h"

#include "link/portmap.h"

#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include <algorithm>

namespace hv::panel {

namespace {

// The highest Com port offered. The port box holds 1 to LastPort in order, so port n sits at index
// n - 1, which picked() relies on.
constexpr int LastPort = 50;
// Where a device's row keeps its place in the list of devices found.
constexpr int FoundRole = Qt::UserRole;

// Windows' COM number of a device ("COM3": 3); 0 for any other name.
int comNumber(const QString &name)
{
    // The case is ignored and the rest must be a whole number: "com12" gives 12, while "COM" alone
    // and "COM3x" fail in toInt and give 0.
    if (!name.startsWith(QLatin1String("COM"), Qt::CaseInsensitive))
        return 0;
    bool ok = false;
    const int n = name.mid(3).toInt(&ok);
    return ok ? n : 0;
}

} // namespace

// An empty portsDir switches the whole dialog to COM numbers taken from device names; otherwise
// ports are entries in that folder. The devices object is not owned and is read again on each
// refresh, so it must outlive the dialog; null gives an empty list.
AdapterDialog::AdapterDialog(const link::SerialDevices *devices, QString portsDir, Use use,
                             QWidget *parent)
    : QDialog(parent)
    , m_devices(devices)
    , m_portsDir(std::move(portsDir))
    , m_useDevice(std::move(use))
{
    setObjectName(QStringLiteral("AdapterDialog"));
    setWindowTitle(tr("Find adapters"));

    auto *intro = new QLabel(tr("Serial devices on this PC. Pick the clock's adapter: it becomes "
                                "the Com port chosen below, and the panel opens it."),
                             this);
    intro->setObjectName(QStringLiteral("AdapterIntro"));
    intro->setWordWrap(true);

    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("Adapters"));
    m_list->setAccessibleName(tr("Serial devices"));
    m_list->setRootIsDecorated(false);
    m_list->setItemsExpandable(false);
    m_list->setAllColumnsShowFocus(true);
    m_list->setColumnCount(Columns);
    m_list->setHeaderLabels(
        {tr("Device"), tr("Description"), tr("Serial number"), tr("Stable name"), tr("Com port")});
    m_list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    intro->setBuddy(m_list);

    auto *portCaption = new QLabel(tr("Com &port:"), this);
    m_port = new QComboBox(this);
    m_port->setObjectName(QStringLiteral("AdapterPort"));
    for (int port = 1; port <= LastPort; ++port)
        m_port->addItem(QStringLiteral("Com%1").arg(port), port);
    portCaption->setBuddy(m_port);
    m_note = new QLabel(this);
    m_note->setObjectName(QStringLiteral("AdapterNote"));
    m_note->setWordWrap(true);
    m_note->setTextFormat(Qt::PlainText); // device names as the system gives them

    auto *refreshButton = new QPushButton(tr("&Refresh"), this);
    refreshButton->setObjectName(QStringLiteral("AdapterRefresh"));
    // Push buttons in a dialog are auto-default unless told otherwise, and one with the focus
    // would take Enter from Use.
    refreshButton->setAutoDefault(false);
    m_use = new QPushButton(tr("&Use"), this);
    m_use->setObjectName(QStringLiteral("AdapterUse"));
    m_use->setDefault(true);
    auto *close = new QPushButton(tr("Close"), this);
    close->setAutoDefault(false);

    auto *portRow = new QHBoxLayout;
    portRow->addWidget(portCaption);
    portRow->addWidget(m_port);
    portRow->addWidget(m_note, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(refreshButton);
    buttons->addStretch(1);
    buttons->addWidget(m_use);
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addWidget(m_list, 1);
    layout->addLayout(portRow);
    layout->addLayout(buttons);
    resize(640, 300);

    connect(m_list, &QTreeWidget::currentItemChanged, this, &AdapterDialog::picked);
    connect(m_port, &QComboBox::currentIndexChanged, this, &AdapterDialog::portChosen);
    connect(refreshButton, &QPushButton::clicked, this, &AdapterDialog::refresh);
    connect(m_use, &QPushButton::clicked, this, &AdapterDialog::use);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // Comes last because it fills the list and ends in portChosen(), which needs the port box, the
    // note and the Use button in place.
    refresh();
}

void AdapterDialog::refresh()
{
    // current() points into m_found, which is replaced two lines on, so the location is copied out
    // first.
    const link::SerialDevice *was = current();
    const QString kept = was ? was->location : QString();
    m_found = m_devices ? m_devices->list() : QList<link::SerialDevice>();
    m_list->clear();

    // A heading spans the row, and cannot be picked.
    const auto heading = [this](const QString &text) {
        auto *item = new QTreeWidgetItem(m_list, {text});
        // Without the selectable flag a heading cannot be selected. It also carries no FoundRole
        // data, so current() returns null even if it becomes the current item.
        item->setFlags(Qt::ItemIsEnabled);
        item->setFirstColumnSpanned(true);
        QFont bold = item->font(0);
        bold.setBold(true);
        item->setFont(0, bold);
        return item;
    };
    QTreeWidgetItem *usb = heading(tr("USB adapters"));
    // Made at the first device that is not USB, so a PC without built-in ports shows no empty
    // heading. The USB heading is always made first, which keeps the top-level order of the
    // Heading enum.
    QTreeWidgetItem *builtIn = nullptr;
    QTreeWidgetItem *keep = nullptr;
    QTreeWidgetItem *firstUsb = nullptr;
    for (qsizetype i = 0; i < m_found.size(); ++i) {
        const link::SerialDevice &d = m_found[i];
        if (!d.usb && !builtIn)
            builtIn = heading(tr("Built-in ports"));
        const int port = link::portLeadingTo(d, m_portsDir);
        auto *item = new QTreeWidgetItem(d.usb ? usb : builtIn,
                                         {d.name, d.description, d.serialNumber,
                                          QFileInfo(d.byId).fileName(),
                                          port ? QStringLiteral("Com%1").arg(port) : QString()});
        // An index into m_found, good only until the next refresh replaces that list.
        item->setData(Device, FoundRole, int(i));
        item->setToolTip(Device, d.location);
        item->setToolTip(StableName, d.byId);
        // Compared by location because indexes shift: with the first device unplugged, the one at
        // index 1 comes back at index 0.
        if (d.location == kept)
            keep = item;
        if (d.usb && !firstUsb)
            firstUsb = item;
    }
    if (!firstUsb) {
        auto *none = new QTreeWidgetItem(
            usb, {tr("No USB adapter found: plug the clock's adapter in, then press Refresh.")});
        none->setFlags(Qt::NoItemFlags);
        none->setFirstColumnSpanned(true);
    }
    m_list->expandAll();
    // The adapter kept, else the first USB adapter; a built-in port only when the user picks it.
    m_list->setCurrentItem(keep ? keep : firstUsb);
    if (!m_list->currentItem())
        m_list->clearSelection();
    // Called outright because setting a null current item where there was none emits no signal,
    // and the note would keep its old text.
    picked();
}

QTreeWidgetItem *AdapterDialog::deviceRow(const QString &name) const
{
    for (QTreeWidgetItemIterator it(m_list); *it; ++it) {
        // The role check skips the headings and the "No USB adapter found" row, which hold text
        // but stand for no device.
        if ((*it)->data(Device, FoundRole).isValid() && (*it)->text(Device) == name)
            return *it;
    }
    return nullptr;
}

const link::SerialDevice *AdapterDialog::current() const
{
    const QTreeWidgetItem *item = m_list ? m_list->currentItem() : nullptr;
    const QVariant found = item ? item->data(Device, FoundRole) : QVariant();
    const int row = found.isValid() ? found.toInt() : -1;
    // Headings and an empty selection arrive as -1 and give null. The pointer returned is valid
    // only until m_found is next replaced.
    return row >= 0 && row < m_found.size() ? &m_found[row] : nullptr;
}

// Proposes a port for the device picked, then lets portChosen() set the note and the Use button.
void AdapterDialog::picked()
{
    const link::SerialDevice *d = current();
    if (!d) {
        portChosen();
        return;
    }
    int port = 0;
    if (m_portsDir.isEmpty()) {
        // Windows: the COM number is the device.
        port = comNumber(d->name);
        m_port->setEnabled(false);
    } else {
        // A port that already leads to the device is preferred; a free one is looked for only when
        // there is none.
        port = link::portLeadingTo(*d, m_portsDir);
        if (port == 0)
            port = link::freePort(m_found, m_portsDir);
        m_port->setEnabled(true);
    }
    // Port 3 selects index 2. A number outside the range, such as 0 or COM60, leaves the box as it
    // was.
    if (port >= 1 && port <= LastPort)
        m_port->setCurrentIndex(port - 1);
    // The box signals only when its index changes, so two devices proposing the same port would
    // otherwise share a stale note. After a change this runs a second time with the same result.
    portChosen();
}

void AdapterDialog::portChosen()
{
    const link::SerialDevice *d = current();
    // Use starts disabled, so each early return below leaves it so unless that branch has enabled
    // it.
    m_use->setEnabled(false);
    const bool anyUsb = std::any_of(m_found.begin(), m_found.end(),
                                    [](const link::SerialDevice &f) { return f.usb; });
    if (m_found.isEmpty()) {
        m_note->setText(tr("No serial devices found. Plug the adapter in, then press Refresh."));
        return;
    }
    if (!d) {
        m_note->setText(anyUsb ? tr("Pick the clock's adapter in the list.")
                               : tr("No USB adapter found. Plug the clock's adapter in and press "
                                    "Refresh, or pick a built-in port if the clock hangs on one."));
        return;
    }
    const int port = m_port->currentData().toInt();
    if (m_portsDir.isEmpty()) {
        const int com = comNumber(d->name);
        if (com < 1 || com > LastPort) {
            m_note->setText(tr("%1 is not one of Com1 to Com%2, the ports the panel reaches.")
                                .arg(d->name)
                                .arg(LastPort));
            return;
        }
        m_note->setText(tr("Windows names it Com%1.").arg(com));
        m_use->setEnabled(true);
        return;
    }
    // Use stays enabled for a port that already leads to the device, since the callback still has
    // to be run for it.
    m_use->setEnabled(true);
    if (link::leadsTo(port, m_portsDir, *d)) {
        m_note->setText(tr("Com%1 leads to it already.").arg(port));
        return;
    }
    // The by-id name is preferred because it follows the adapter, while a name like ttyUSB0 can
    // change when it is plugged in again.
    const QString target = d->byId.isEmpty() ? d->location : d->byId;
    const QFileInfo entry(link::portEntry(port, m_portsDir));
    // Tested before exists(), which follows links and is false for one whose target is gone. Such
    // a link is thus still reported as a link.
    if (entry.isSymLink())
        m_note->setText(tr("Com%1 leads to %2 now; you are asked before it is changed.")
                            .arg(port)
                            .arg(entry.symLinkTarget()));
    else if (entry.exists())
        m_note->setText(
            tr("%1 is there already and is no link: pick another port.").arg(entry.filePath()));
    else
        m_note->setText(tr("Com%1 will lead to %2.").arg(port).arg(target));
    // No entry or a link, dangling or not, can be used; a plain file or device node under that
    // name cannot.
    m_use->setEnabled(!entry.exists() || entry.isSymLink());
}

void AdapterDialog::use()
{
    const link::SerialDevice *d = current();
    if (!d || !m_use->isEnabled())
        return;
    const link::SerialDevice device = *d; // the list may be read anew meanwhile
    // With COM numbers the port comes from the device's name and not from the box, which picked()
    // has disabled.
    const int port = m_portsDir.isEmpty() ? comNumber(device.name) : m_port->currentData().toInt();
    if (m_useDevice && m_useDevice(device, port)) {
        accept();
        return;
    }
    // Reached when the callback declines or none was given: the dialog stays open and the list is
    // read again, as links may have changed meanwhile.
    refresh();
}

} // namespace hv::panel
