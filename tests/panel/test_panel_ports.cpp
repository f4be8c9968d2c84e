// SPDX-License-Identifier: MIT
#include "link/serialdevices.h"
#include "panel/adapterdialog.h"
#include "panelfixture.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

using namespace hv;
using hv::test::PanelFixture;
using link::SerialDevice;

namespace {

// A machine's serial devices, made up.
class MadeUpDevices : public link::SerialDevices
{
public:
    QList<SerialDevice> list() const override { return devices; }
    QList<SerialDevice> devices;
};

const QString Stable = QStringLiteral("usb-FTDI_FT232R_USB_UART_A1-if00-port0");

// A panel on a made-up machine in its temporary folder: dev/ holds the devices (plain files),
// by-id/ the adapter's stable name, ports/ the Com entries. The system lists a built-in port,
// /dev/ttyS0 (so Com1, where the panel starts), and the adapter dev/ttyUSB0.
struct Machine
{
    PanelFixture f;
    MadeUpDevices devices;
    const SerialDevice builtIn{QStringLiteral("/dev/ttyS0"),
                               QStringLiteral("ttyS0"),
                               QString(),
                               QString(),
                               QString(),
                               QString()};
    SerialDevice adapter;

    Machine()
    {
        for (const char *folder : {"dev", "by-id", "ports"})
            QDir().mkpath(at(QLatin1String(folder)));
        QFile device(at(QStringLiteral("dev/ttyUSB0")));
        device.open(QIODevice::WriteOnly);
        QFile(at(QStringLiteral("dev/ttyACM0"))).open(QIODevice::WriteOnly);
        QFile::link(at(QStringLiteral("dev/ttyUSB0")), at(QStringLiteral("by-id/") + Stable));
        adapter = {at(QStringLiteral("dev/ttyUSB0")),
                   QStringLiteral("ttyUSB0"),
                   at(QStringLiteral("by-id/") + Stable),
                   QStringLiteral("FT232R USB UART"),
                   QStringLiteral("A1"),
                   QStringLiteral("FTDI"),
                   true};
        devices.devices = {builtIn, adapter};
    }
    QString at(const QString &relative) const { return f.dir.filePath(relative); }
    QString ports() const { return at(QStringLiteral("ports")); }
    QString entry(int port) const { return ports() + QStringLiteral("/com%1").arg(port); }
    bool link(int port, const QString &target) const
    {
        return QFile::link(at(target), entry(port));
    }

    panel::Hv7Panel &start()
    {
        f.create().setPortDevices(ports(), &devices);
        f.window->startUp();
        f.window->stopTicking();
        return *f.window;
    }
    // "Find adapters" with the adapter picked.
    panel::AdapterDialog *pickAdapter()
    {
        QTest::mouseClick(f.window->FindAdapters, Qt::LeftButton);
        auto *dialog = f.window->findChild<panel::AdapterDialog *>();
        if (dialog)
            dialog->deviceList()->setCurrentItem(dialog->deviceRow(QStringLiteral("ttyUSB0")));
        return dialog;
    }
};

QStringList rowTexts(const QTreeWidgetItem *row)
{
    QStringList texts;
    for (int c = 0; c < row->columnCount(); ++c)
        texts << row->text(c);
    return texts;
}

// The list's headings with the device names under each, "USB adapters: ttyUSB0".
QStringList headings(const QTreeWidget *list)
{
    QStringList out;
    for (int h = 0; h < list->topLevelItemCount(); ++h) {
        const QTreeWidgetItem *heading = list->topLevelItem(h);
        QStringList rows;
        for (int r = 0; r < heading->childCount(); ++r)
            rows << heading->child(r)->text(0);
        out << heading->text(0) + QStringLiteral(": ") + rows.join(QStringLiteral(", "));
    }
    return out;
}

const QString NoUsb =
    QStringLiteral("No USB adapter found: plug the clock's adapter in, then press Refresh.");

const QByteArray ReadDevice = test::bytes({0x01, 0xFA, 0x85});

} // namespace

// The port list names the device behind each Com port, and "Find adapters" makes a Com port
// of the adapter picked.
class PanelPortsTest : public QObject
{
    Q_OBJECT
private slots:
    void portRowsNameTheDeviceEachLeadsTo();
    void findAdaptersMakesThePortAndOpensIt();
    void anEntryThereIsReplacedOnlyWhenTheUserSaysSo_data();
    void anEntryThereIsReplacedOnlyWhenTheUserSaysSo();
    void anAdapterOnAPortAlreadyIsOfferedThatPort();
    void noAdapterNothingToUse();
    void onlyBuiltInPortsSaySoAndOfferNone();
    void settingsSentBeforeAPickAreNotCheckedOnTheNewPort();
};

void PanelPortsTest::portRowsNameTheDeviceEachLeadsTo()
{
    Machine m;
    QVERIFY(m.link(3, QStringLiteral("by-id/") + Stable));
    QVERIFY(m.link(5, QStringLiteral("by-id/usb-Prolific_PL2303-if00-port0")));
    auto &w = m.start();
    // Start-up names the devices without asking the system to describe them.
    QCOMPARE(w.CommSel->count(), 50);
    QCOMPARE(w.CommSel->itemText(0), QStringLiteral("Com1 \u2014 ttyS0"));
    QCOMPARE(w.CommSel->itemText(2), QStringLiteral("Com3 \u2014 ttyUSB0"));
    QCOMPARE(w.CommSel->itemText(4),
             QStringLiteral("Com5 \u2014 usb-Prolific_PL2303-if00-port0 (not present)"));
    QCOMPARE(w.CommSel->itemText(49), QStringLiteral("Com50 \u2014 ttyS49"));

    // An adapter plugged in and linked while the panel runs; the list opens: every row is read
    // anew, described as the system describes its devices.
    SerialDevice uno{m.at(QStringLiteral("dev/ttyACM0")),
                     QStringLiteral("ttyACM0"),
                     QString(),
                     QStringLiteral("Arduino Uno"),
                     QString(),
                     QString(),
                     true};
    m.devices.devices << uno;
    QVERIFY(m.link(6, QStringLiteral("dev/ttyACM0")));
    w.CommSel->showPopup();
    QCOMPARE(w.CommSel->itemText(2), QStringLiteral("Com3 \u2014 ttyUSB0 (FT232R USB UART)"));
    QCOMPARE(w.CommSel->itemText(5), QStringLiteral("Com6 \u2014 ttyACM0 (Arduino Uno)"));
    QCOMPARE(w.CommSel->itemText(4),
             QStringLiteral("Com5 \u2014 usb-Prolific_PL2303-if00-port0 (not present)"));
    // The rows keep their ports: the port as item data, its name first, as a reader says it.
    int widest = 0;
    for (int row = 0; row < 50; ++row) {
        const QString text = w.CommSel->itemText(row);
        QCOMPARE(w.CommSel->itemData(row).toInt(), row + 1);
        QCOMPARE(text.section(QLatin1Char(' '), 0, 0), QStringLiteral("Com%1").arg(row + 1));
        widest = std::max(widest, w.CommSel->fontMetrics().horizontalAdvance(text));
    }
    // The open list is wide enough for its longest row.
    QVERIFY2(
        w.CommSel->view()->minimumWidth() > widest,
        qPrintable(QStringLiteral("%1 for %2").arg(w.CommSel->view()->minimumWidth()).arg(widest)));
    w.CommSel->hidePopup();
    // Nothing was opened or sent for it.
    QCOMPARE(w.CommSel->currentIndex(), 0);
    QCOMPARE(m.f.link.opened, QList<int>{1});
    QCOMPARE(m.f.link.writes, QList<QByteArray>{ReadDevice});
}

void PanelPortsTest::findAdaptersMakesThePortAndOpensIt()
{
    Machine m;
    auto &w = m.start();
    const auto writesBefore = m.f.link.writes.size();
    panel::AdapterDialog *dialog = m.pickAdapter();
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QTreeWidget *list = dialog->deviceList();
    // The adapter under its heading, the PC's own port under another.
    QCOMPARE(headings(list), (QStringList{"USB adapters: ttyUSB0", "Built-in ports: ttyS0"}));
    QCOMPARE(rowTexts(dialog->deviceRow(QStringLiteral("ttyS0"))),
             (QStringList{"ttyS0", "", "", "", "Com1"}));
    QCOMPARE(rowTexts(dialog->deviceRow(QStringLiteral("ttyUSB0"))),
             (QStringList{"ttyUSB0", "FT232R USB UART", "A1", Stable, ""}));

    // Com1 is the built-in port's: the first port free of both is offered.
    QCOMPARE(dialog->portList()->currentText(), QStringLiteral("Com2"));
    QCOMPARE(dialog->note()->text(),
             QStringLiteral("Com2 will lead to %1.").arg(m.at(QStringLiteral("by-id/") + Stable)));
    QTest::mouseClick(dialog->useButton(), Qt::LeftButton);

    // The entry leads to the stable name, so the port keeps to the adapter in any USB socket.
    QCOMPARE(QFileInfo(m.entry(2)).symLinkTarget(), m.at(QStringLiteral("by-id/") + Stable));
    QVERIFY(!dialog->isVisible());
    QCOMPARE(w.CommSel->currentIndex(), 1);
    QCOMPARE(w.CommSel->itemText(1), QStringLiteral("Com2 \u2014 ttyUSB0 (FT232R USB UART)"));
    QCOMPARE(m.f.link.opened, (QList<int>{1, 2}));
    QCOMPARE(m.f.stored("Orlixcomm"), QStringLiteral("2"));
    // The clock on the new port is asked for its settings, once.
    QCOMPARE(m.f.link.writes.mid(writesBefore), QList<QByteArray>{ReadDevice});
    QCOMPARE(w.windowTitle(), QStringLiteral("Com2 \u2014 Horavane 3"));
    QCOMPARE(m.f.warnings.texts, QStringList());
    QCOMPARE(m.f.warnings.questions, QStringList());
}

void PanelPortsTest::anEntryThereIsReplacedOnlyWhenTheUserSaysSo_data()
{
    QTest::addColumn<bool>("replace");
    QTest::newRow("kept") << false;
    QTest::newRow("replaced") << true;
}

void PanelPortsTest::anEntryThereIsReplacedOnlyWhenTheUserSaysSo()
{
    QFETCH(bool, replace);
    Machine m;
    QVERIFY(m.link(2, QStringLiteral("dev/ttyACM0")));
    auto &w = m.start();
    const auto writesBefore = m.f.link.writes.size();
    panel::AdapterDialog *dialog = m.pickAdapter();
    QVERIFY(dialog);
    // Com2 has an entry: Com3 is offered; the user wants Com2 all the same.
    QCOMPARE(dialog->portList()->currentText(), QStringLiteral("Com3"));
    dialog->portList()->setCurrentIndex(1);
    const QString acm = m.at(QStringLiteral("dev/ttyACM0"));
    QCOMPARE(dialog->note()->text(),
             QStringLiteral("Com2 leads to %1 now; you are asked before it is changed.").arg(acm));
    m.f.warnings.answers = {replace};
    QTest::mouseClick(dialog->useButton(), Qt::LeftButton);

    QCOMPARE(m.f.warnings.questions,
             QStringList{QStringLiteral("Com2 leads to %1 now.\nMake it lead to %2 (ttyUSB0) "
                                        "instead?")
                             .arg(acm, m.at(QStringLiteral("by-id/") + Stable))});
    QCOMPARE(m.f.warnings.choices, QStringList{QStringLiteral("Replace/Keep")});
    if (!replace) {
        QCOMPARE(QFileInfo(m.entry(2)).symLinkTarget(), acm);
        QVERIFY(dialog->isVisible());
        QCOMPARE(m.f.link.opened, QList<int>{1});
        QCOMPARE(m.f.link.writes.size(), writesBefore);
        return;
    }
    QCOMPARE(QFileInfo(m.entry(2)).symLinkTarget(), m.at(QStringLiteral("by-id/") + Stable));
    QVERIFY(!dialog->isVisible());
    QCOMPARE(m.f.link.opened, (QList<int>{1, 2}));
    QCOMPARE(m.f.link.writes.mid(writesBefore), QList<QByteArray>{ReadDevice});
    QCOMPARE(w.CommSel->itemText(1), QStringLiteral("Com2 \u2014 ttyUSB0 (FT232R USB UART)"));
}

void PanelPortsTest::anAdapterOnAPortAlreadyIsOfferedThatPort()
{
    Machine m;
    QVERIFY(m.link(4, QStringLiteral("dev/ttyUSB0")));
    m.f.store("Orlixcomm", "4");
    auto &w = m.start();
    const auto writesBefore = m.f.link.writes.size();
    panel::AdapterDialog *dialog = m.pickAdapter();
    QVERIFY(dialog);
    QCOMPARE(rowTexts(dialog->deviceRow(QStringLiteral("ttyUSB0"))).last(), QStringLiteral("Com4"));
    QCOMPARE(dialog->portList()->currentText(), QStringLiteral("Com4"));
    QCOMPARE(dialog->note()->text(), QStringLiteral("Com4 leads to it already."));
    QTest::mouseClick(dialog->useButton(), Qt::LeftButton);

    // The entry is left as the user made it; the port is opened again and asked.
    QCOMPARE(QFileInfo(m.entry(4)).symLinkTarget(), m.at(QStringLiteral("dev/ttyUSB0")));
    QCOMPARE(QDir(m.ports()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("com4")});
    QCOMPARE(m.f.link.opened, (QList<int>{4, 4}));
    QCOMPARE(m.f.link.writes.mid(writesBefore), QList<QByteArray>{ReadDevice});
    QCOMPARE(w.CommSel->currentIndex(), 3);
}

void PanelPortsTest::noAdapterNothingToUse()
{
    Machine m;
    m.devices.devices.clear();
    m.start();
    QTest::mouseClick(m.f.window->FindAdapters, Qt::LeftButton);
    auto *dialog = m.f.window->findChild<panel::AdapterDialog *>();
    QVERIFY(dialog);
    QCOMPARE(headings(dialog->deviceList()), QStringList{"USB adapters: " + NoUsb});
    QVERIFY(!dialog->useButton()->isEnabled());
    QCOMPARE(dialog->note()->text(),
             QStringLiteral("No serial devices found. Plug the adapter in, then press Refresh."));

    // Plugged in, and Refresh finds it, picked.
    m.devices.devices = {m.adapter};
    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("AdapterRefresh")),
                      Qt::LeftButton);
    QCOMPARE(headings(dialog->deviceList()), QStringList{"USB adapters: ttyUSB0"});
    QCOMPARE(dialog->deviceList()->currentItem(), dialog->deviceRow(QStringLiteral("ttyUSB0")));
    QVERIFY(dialog->useButton()->isEnabled());
    // No built-in port listed this time: Com1 is free.
    QCOMPARE(dialog->portList()->currentText(), QStringLiteral("Com1"));
}

// A PC with its own port and no USB adapter: the list says so plainly and offers nothing until
// the user picks the built-in port.
void PanelPortsTest::onlyBuiltInPortsSaySoAndOfferNone()
{
    Machine m;
    m.devices.devices = {m.builtIn};
    m.start();
    QTest::mouseClick(m.f.window->FindAdapters, Qt::LeftButton);
    auto *dialog = m.f.window->findChild<panel::AdapterDialog *>();
    QVERIFY(dialog);
    QCOMPARE(headings(dialog->deviceList()),
             (QStringList{"USB adapters: " + NoUsb, "Built-in ports: ttyS0"}));
    QVERIFY(!dialog->useButton()->isEnabled());
    QCOMPARE(dialog->note()->text(),
             QStringLiteral("No USB adapter found. Plug the clock's adapter in and press Refresh, "
                            "or pick a built-in port if the clock hangs on one."));
    // Neither the heading nor the word on the missing adapter can be picked.
    for (const QTreeWidgetItem *row :
         {dialog->deviceList()->topLevelItem(0), dialog->deviceList()->topLevelItem(0)->child(0)})
        QVERIFY(!(row->flags() & Qt::ItemIsSelectable));

    dialog->deviceList()->setCurrentItem(dialog->deviceRow(QStringLiteral("ttyS0")));
    QCOMPARE(dialog->note()->text(), QStringLiteral("Com1 leads to it already."));
    QVERIFY(dialog->useButton()->isEnabled());
}

void PanelPortsTest::settingsSentBeforeAPickAreNotCheckedOnTheNewPort()
{
    // A VR-730 report with DST on and zone 5; the clock on the other port has zone 6.
    const QByteArray clockA = test::bytes(
        {0x45, 0x00, 0x3A, 5, 30, 0xE7, 0xB2, 30, 0xFE, 0, 1, 59, 59, 0x3C, 0x7F, 0x28, 0});
    QByteArray clockB = clockA;
    clockB[0] = 0x46;
    PanelFixture f;
    auto &w = f.start();
    test::confirmedReport(f, clockA);
    QTest::mouseClick(w.SendButton, Qt::LeftButton);
    // Before the clock on Com1 answers, the user picks Com2, where another clock reports.
    w.CommSel->setCurrentIndex(1);
    emit w.CommSel->activated(1);
    test::confirmedReport(f, clockB);
    QCOMPARE(f.warnings.texts, QStringList());
    QVERIFY2(w.StatusLine->text().endsWith(
                 QStringLiteral("Settings read from the clock (VR-730): all 20 confirmed")),
             qPrintable(w.StatusLine->text()));
    QCOMPARE(w.TimeZone->currentData().toInt(), 6);
}

QTEST_MAIN(PanelPortsTest)
#include "test_panel_ports.moc"
