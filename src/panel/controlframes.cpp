// SPDX-License-Identifier: MIT
// The window's frames: what each control is, where it stands, and its place in the tab chain.
#include "panel/hv7panel.h"

#include "panel/appearance.h"
#include "panel/controlkinds.h"
#include "panel/filepickers.h"
#include "panel/valuetables.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>

namespace hv::panel {

using namespace controlkinds;
using namespace look;

// Builds the window's five group boxes and fills each with its controls, keeping the pointers in
// the panel's members. Each method takes the same TabChain, which links a control after the one
// passed before it, so the order of the statements is the keyboard order, whatever the positions.
// Frames are measured in twips, which frame() divides by 15; their children are placed in pixels
// from the frame's corner. Canvas must exist before the first three methods run, ToolsColumn
// before the last two, and nameFields must wait for them all.
void Hv7Panel::buildFrame2(TabChain &tab)
{
    Frame2 =
        frame(Canvas, "Frame2", QStringLiteral("Program Options"), QRect(240, 1200, 2895, 1815));
    Label2 = label(Frame2, "Label2", QStringLiteral("Serial Port:"), QRect(6, 24, 76, 21));
    QStringList ports;
    for (int i = 1; i <= 50; ++i)
        ports << QStringLiteral("Com%1").arg(i);
    auto *portList = list<PortList>(Frame2, "CommSel", QStringLiteral("Serial Port"), ports,
                                    QRect(86, 24, 74, 21));
    // Only stored here: PortList::showPopup runs it just before the pop-up appears, so the rows
    // are brought up to date at each opening.
    portList->setBeforeOpening([this] { refreshPortRows(); });
    CommSel = tab(portList);
    // A row's data is its port number, one more than its index: row 0 is Com1 with 1, row 49 is
    // Com50 with 50. The number can be read without parsing the text, which may also name a
    // device.
    for (int i = 0; i < 50; ++i)
        CommSel->setItemData(i, i + 1);
    CommSel->setToolTip(
        QStringLiteral("Sets the Serial Port for communicating with the Master Clock"));
    // Beside the list it serves; in the tab chain after the controls the clock's documentation
    // orders.
    FindAdapters = make<QPushButton>(Frame2, "FindAdapters", QRect(162, 24, 24, 21));
    FindAdapters->setText(QStringLiteral("…"));
    FindAdapters->setAccessibleName(QStringLiteral("Find adapters…"));
    FindAdapters->setToolTip(QStringLiteral("Find adapters…: lists this PC's serial devices "
                                            "and makes a Com port of the one you pick"));
    UpdateEnable = tab(checkBox(Frame2, "UpdateEnable", QStringLiteral("Update PC Clock"),
                                QRect(6, 55, 178, 21), true));
#ifdef Q_OS_WIN
    UpdateEnable->setToolTip(
        QStringLiteral("Allows the Master Clock to synchronize the Windows system clock"));
#else
    UpdateEnable->setToolTip(QStringLiteral("Allows the Master Clock to set the PC's clock"));
#endif
    // Read back from the box, so the kept text is that of whichever platform branch was compiled.
    m_updateTip = UpdateEnable->toolTip();
    Label3 = label(Frame2, "Label3", QStringLiteral("Update Period:"), QRect(6, 88, 100, 21));
    // Four characters are enough for 9999. The limit counts characters only; the range is not
    // checked here.
    UpdateVal =
        tab(textBox(Frame2, "UpdateVal", 4,
                    QStringLiteral("Number of seconds between updates.  Range is 1 to 9999"),
                    QRect(112, 88, 72, 21)));
}

// Each row chains its box before its button, so Tab goes from the typed value to the button that
// sends it. The six-character limit fits HHMMSS and MMDDYY; nameFields adds the placeholders and
// tells the two SEND buttons apart for screen readers.
void Hv7Panel::buildFrame4(TabChain &tab)
{
    Frame4 =
        frame(Canvas, "Frame4", QStringLiteral("Set Time (UTC)"), QRect(4200, 1200, 2895, 1815));
    Label4 = label(Frame4, "Label4", QStringLiteral("Time:"), QRect(4, 30, 40, 21));
    Settime = tab(textBox(Frame4, "Settime", 6, QStringLiteral("HHMMSS"), QRect(48, 30, 70, 21)));
    SendTime = tab(button(Frame4, "SendTime", QStringLiteral("SEND"),
                          QStringLiteral("Send Time to the clock"), QRect(124, 29, 62, 23)));
    Label5 = label(Frame4, "Label5", QStringLiteral("Date:"), QRect(4, 78, 40, 21));
    Setdate = tab(textBox(Frame4, "Setdate", 6, QStringLiteral("MMDDYY"), QRect(48, 78, 70, 21)));
    SendDate = tab(button(Frame4, "SendDate", QStringLiteral("SEND"),
                          QStringLiteral("Send Date to the clock"), QRect(124, 77, 62, 23)));
}

// Builds the left half from top to bottom, then the right, so Tab finishes one before entering the
// other. list() leaves the index at -1, so no list shows a choice yet. Where a list gets no item
// data, a row's index is its only number, and reordering the texts changes what that index means.
void Hv7Panel::buildFrame1(TabChain &tab)
{
    Frame1 = frame(Canvas, "Frame1", QStringLiteral("Master Clock Settings"),
                   QRect(240, 3240, 6855, 7335));
    const int lx = 4, lw = 112, cx = 120, cw = 148;
    // The top of a row in pixels: 22 for row 0 and 35 more for each one after, so row(10) is 372.
    auto row = [](int i) { return 22 + 35 * i; };

    // Left half: a column of captions, each with its control to the right.
    Label7 = label(Frame1, "Label7", QStringLiteral("Time Zone:"), QRect(lx, row(0), lw, 21));
    QStringList zones;
    for (const ZoneRow &z : zoneRows())
        zones << z.text;
    auto *zone = list<PopupList>(Frame1, "TimeZone", QStringLiteral("Time Zone"), zones,
                                 QRect(cx, row(0), cw, 21));
    // Wider than the closed box's 148 pixels; PopupList applies it as a minimum when the list
    // opens.
    zone->setPopupWidth(170);
    TimeZone = tab(zone);
    // Pairs each entry with the code from the same row of the table. The match is by index alone,
    // so the list must still be in zoneRows() order here, with nothing inserted or sorted.
    for (int i = 0; i < TimeZone->count(); ++i)
        TimeZone->setItemData(i, zoneRows()[static_cast<std::size_t>(i)].code);
    // Reaches 22 pixels past the captions, to x 138, so the box at its right end stands at the
    // start of the control column.
    DSTMode = tab(checkBox(Frame1, "DSTMode", QStringLiteral("Auto DST:"),
                           QRect(lx, row(1), lw + 22, 21), true));
    Label1 = label(Frame1, "Label1", QStringLiteral("Second Offset:"), QRect(lx, row(2), lw, 21));
    SecOffset = tab(list(Frame1, "SecOffset", QStringLiteral("Second Offset"), secondOffsetRows(),
                         QRect(cx, row(2), cw, 21)));
    Label8 =
        label(Frame1, "Label8", QStringLiteral("Millisecond Offset:"), QRect(lx, row(3), lw, 21));
    MilliOffset = tab(list(Frame1, "MilliOffset", QStringLiteral("Millisecond Offset"),
                           milliOffsetRows(), QRect(cx, row(3), cw, 21)));
    Label9 = label(Frame1, "Label9", QStringLiteral("Orlix Time Code:"), QRect(lx, row(4), lw, 21));
    OrlixMode =
        tab(list(Frame1, "OrlixMode", QStringLiteral("Orlix Time Code"),
                 {QStringLiteral("KR2"), QStringLiteral("KR1")}, QRect(cx, row(4), cw, 21)));
    Label11 =
        label(Frame1, "Label11", QStringLiteral("KR1 Hour Format:"), QRect(lx, row(5), lw, 21));
    // Shared by the next two lists, so in both index 0 means 12 hour and index 1 means 24 hour.
    const QStringList hours{QStringLiteral("12 HOUR"), QStringLiteral("24 HOUR")};
    KR1Mode = tab(list(Frame1, "KR1Mode", QStringLiteral("KR1 Hour Format"), hours,
                       QRect(cx, row(5), cw, 21)));
    Label14 =
        label(Frame1, "Label14", QStringLiteral("Display Format:"), QRect(lx, row(6), lw, 21));
    DisplayMode = tab(list(Frame1, "DisplayMode", QStringLiteral("Display Format"), hours,
                           QRect(cx, row(6), cw, 21)));
    Label15 = label(Frame1, "Label15", QStringLiteral("SMPTE Mode:"), QRect(lx, row(7), lw, 21));
    SMPTEMode =
        tab(list(Frame1, "SMPTEMode", QStringLiteral("SMPTE Mode"),
                 {QStringLiteral("SMPTE DF"), QStringLiteral("SMPTE NDF"), QStringLiteral("EBU"),
                  QStringLiteral("RT 30 FPS"), QStringLiteral("RT 25 FPS")},
                 QRect(cx, row(7), cw, 21)));
    Label17 = label(Frame1, "Label17", QStringLiteral("SMPTE Date:"), QRect(lx, row(8), lw, 21));
    SMPTEDate = tab(list(Frame1, "SMPTEDate", QStringLiteral("SMPTE Date"),
                         {QStringLiteral("FORMAT L"), QStringLiteral("FORMAT E"),
                          QStringLiteral("309M"), QStringLiteral("DOY")},
                         QRect(cx, row(8), cw, 21)));
    Label16 = label(Frame1, "Label16", QStringLiteral("SMPTE Window:"), QRect(lx, row(9), lw, 21));
    // Index and frame count do not keep step: indexes 0 to 5 are 3 to 8 frames, but 6 is 10 and 7
    // is 12.
    SMPTEWin = tab(
        list(Frame1, "SMPTEWin", QStringLiteral("SMPTE Window"),
             {QStringLiteral("3 FRAMES"), QStringLiteral("4 FRAMES"), QStringLiteral("5 FRAMES"),
              QStringLiteral("6 FRAMES"), QStringLiteral("7 FRAMES"), QStringLiteral("8 FRAMES"),
              QStringLiteral("10 FRAMES"), QStringLiteral("12 FRAMES")},
             QRect(cx, row(9), cw, 21)));
    ResyncEN = tab(checkBox(Frame1, "ResyncEN", QStringLiteral("Resync SMPTE At:"),
                            QRect(lx + 4, row(10), 136, 21), false));
    SRT = tab(textBox(Frame1, "SRT", 6, QStringLiteral("HHMMSS"), QRect(150, row(10), 118, 21)));
    ResyncNow =
        tab(button(Frame1, "ResyncNow", QStringLiteral("RESYNC SMPTE NOW"),
                   QStringLiteral("Re-Sync the SMPTE Frames"), QRect(lx + 4, 410, 260, 27)));

    // Right half: sync polarity, the step buttons, the relay times and the action buttons.
    const int rx0 = 278, rw = 172, half = 84;
    Label20 =
        label(Frame1, "Label20", QStringLiteral("Sync Polarity:"), QRect(rx0, row(0), 90, 21));
    SyncPol = tab(list(Frame1, "SyncPol", QStringLiteral("Sync Polarity"),
                       {QStringLiteral("HIGH"), QStringLiteral("LOW")},
                       QRect(rx0 + 94, row(0), rw - 94, 21)));
    // The step buttons stand in pairs: two of 84 pixels in a width of 172 leave a gap of 4, so
    // they span 278 to 362 and 366 to 450.
    AdvHour = tab(button(Frame1, "AdvHour", QStringLiteral("ADV HOUR"),
                         QStringLiteral("Advance the clock one hour"), QRect(rx0, 56, half, 25)));
    RetHour = tab(button(Frame1, "RetHour", QStringLiteral("RET HOUR"),
                         QStringLiteral("Retard the clock one hour"),
                         QRect(rx0 + rw - half, 56, half, 25)));
    Adv5 =
        tab(button(Frame1, "Adv5", QStringLiteral("ADV 5mS"),
                   QStringLiteral("Advance the clock 5 milliseconds"), QRect(rx0, 88, half, 25)));
    Ret5 = tab(button(Frame1, "Ret5", QStringLiteral("RET 5mS"),
                      QStringLiteral("Retard the clock 5 milliseconds"),
                      QRect(rx0 + rw - half, 88, half, 25)));
    Label19 = label(Frame1, "Label19", QStringLiteral("Relay Times"), QRect(rx0, 124, rw, 18),
                    Qt::AlignCenter);
    Label6 = label(Frame1, "Label6", QStringLiteral("MIN"), QRect(rx0 + 16, 144, 64, 16),
                   Qt::AlignCenter);
    Label10 = label(Frame1, "Label10", QStringLiteral("SEC"), QRect(rx0 + 92, 144, 64, 16),
                    Qt::AlignCenter);
    // The eight relay lists show one model of rows, made once and owned by the frame; each list
    // keeps its own choice. A row's data is its number, as the settings read it.
    auto *relay = new QStandardItemModel(Frame1);
    for (const QString &text : relayRows()) {
        auto *item = new QStandardItem(text);
        // rowCount() is read before the append, so it is the index this item is about to take, 0
        // for the first.
        item->setData(relay->rowCount(), Qt::UserRole);
        relay->appendRow(item);
    }
    // Makes one relay list and links it into the tab chain. It passes list() no rows, because
    // setModel replaces the box's own model with the shared one.
    const auto relayList = [&](const char *name, const QString &accessible, QRect rect) {
        QComboBox *box = tab(list(Frame1, name, accessible, {}, rect));
        box->setModel(relay);
        // setModel selects the first row by itself, which undoes the -1 set in list(). Without
        // this line each relay list would seem to have a value chosen.
        box->setCurrentIndex(-1);
        return box;
    };
    for (int i = 0; i < 4; ++i) {
        const int y = 162 + 30 * i;
        const auto n = static_cast<std::size_t>(i);
        RlyMin[n] = relayList("RlyMin", QStringLiteral("Relay %1 minute").arg(i + 1),
                              QRect(rx0 + 16, y, 64, 21));
        // Replaces the shared name so that the four can be told apart. This must come before
        // labelUnseen, which builds the hidden caption's name from it, such as RlyMin_0Caption.
        // The object name counts from 0, the accessible name from 1.
        RlyMin[n]->setObjectName(QStringLiteral("RlyMin_%1").arg(i));
        RlySec[n] = relayList("RlySec", QStringLiteral("Relay %1 second").arg(i + 1),
                              QRect(rx0 + 92, y, 64, 21));
        RlySec[n]->setObjectName(QStringLiteral("RlySec_%1").arg(i));
    }
    SendButton =
        tab(button(Frame1, "SendButton", QStringLiteral("SEND SETTINGS"),
                   QStringLiteral("Transmits settings to the clock"), QRect(rx0, 300, rw, 27)));
    ReRead =
        tab(button(Frame1, "ReRead", QStringLiteral("READ DEVICE"),
                   QStringLiteral("Read Device Type/Settings"), QRect(rx0, 340, rw, 27), Cyan));
    DefaultSet = tab(button(Frame1, "DefaultSet", QStringLiteral("SET DEFAULTS"),
                            QStringLiteral("Reset Master Clock Settings to Factory Defaults"),
                            QRect(rx0, 410, rw, 27), Red));
    ToolButton =
        tab(button(Frame1, "ToolButton", QStringLiteral("TOOLS"),
                   QStringLiteral("Toggle the Tools Window"), QRect(rx0, 450, rw, 27), Yellow));
}

// The pickers are chained in the order of use: drive, folder, file, then the send button. make()
// sets no accessible name, so nameFields supplies theirs.
void Hv7Panel::buildFrame3(TabChain &tab)
{
    // Twips from the window's left edge, less the narrow window's width: the column's own origin.
    Frame3 = frame(ToolsColumn, "Frame3", QStringLiteral("Daylight Saving"),
                   QRect(7560 - 7410, 120, 4455, 6375));
    Label12 = label(Frame3, "Label12", QStringLiteral("DST Date File:"), QRect(8, 24, 100, 21));
    Drive1 = tab(make<DriveList>(Frame3, "Drive1", QRect(112, 24, 176, 21)));
    Dir1 = tab(make<FolderList>(Frame3, "Dir1", QRect(8, 54, 280, 150)));
    File1 = tab(make<FileList>(Frame3, "File1", QRect(8, 212, 280, 160)));
    SendDST = tab(button(Frame3, "SendDST", QStringLiteral("SEND DST FILE"),
                         QStringLiteral("Sends the Custom DST Date File"), QRect(8, 384, 280, 27)));
    // Hidden in its own right, apart from ToolsColumn: Qt keeps an explicitly hidden child hidden
    // when its parent is shown, so this frame needs its own show().
    Frame3->hide();
}

// Starts at 6720 / 15 = 448 pixels, below the end of Frame3 at 8 + 425 = 433. Unlike that frame it
// is not hidden here, so it appears with the column. The check boxes and the time mode list are
// each chained before the button that sends them, though the buttons stand to their left.
void Hv7Panel::buildFrame5(TabChain &tab)
{
    Frame5 = frame(ToolsColumn, "Frame5", QStringLiteral("GNSS (M8T Receiver Only)"),
                   QRect(7560 - 7410, 6720, 4455, 3855));
    // A right-aligned column of check boxes, with the send button at the top left.
    const char *names[] = {"GPSCheck", "GLOCheck", "GALCheck", "BEICheck", "QZSCheck", "SBASCheck"};
    const QStringList captions{QStringLiteral("GPS"),     QStringLiteral("GLONASS"),
                               QStringLiteral("GALILEO"), QStringLiteral("BEIDOU"),
                               QStringLiteral("QZSS"),    QStringLiteral("SBAS")};
    // Addresses of the members, so the loop can store each new box through them. The three arrays
    // share one index and must keep the same order and length: index 3 is "BEICheck", BEIDOU and
    // &BEICheck.
    QCheckBox **boxes[] = {&GPSCheck, &GLOCheck, &GALCheck, &BEICheck, &QZSCheck, &SBASCheck};
    for (int i = 0; i < 6; ++i)
        *boxes[i] =
            tab(checkBox(Frame5, names[i], captions[i], QRect(168, 22 + 24 * i, 120, 21), true));
    GnssSatSend = tab(button(Frame5, "GnssSatSend", QStringLiteral("SET GNSS SYS"),
                             QStringLiteral("Sends the GNSS Systems setting  to the receiver"),
                             QRect(8, 24, 128, 27)));
    // It has no caption on screen; nameFields gives it a hidden one that carries the accessible
    // name passed here.
    GnssTimeMode = tab(list(Frame5, "GnssTimeMode", QStringLiteral("GNSS time mode"),
                            timeModeRows(), QRect(142, 183, 146, 21)));
    GnssTimeMode->setToolTip(QStringLiteral("Set Time Mode and 1 PPS alignment"));
    GnssModeSend = tab(button(Frame5, "GnssModeSend", QStringLiteral("SET TIME MODE"),
                              QStringLiteral("Sends the GNSS Time Mode to the receiver"),
                              QRect(8, 180, 128, 27)));
    // Chained before INIT GNSS DATE although it stands to its right, so Tab runs from right to
    // left in this row.
    GnssFlashSend =
        tab(button(Frame5, "GnssFlashSend", QStringLiteral("SAVE GNSS"),
                   QStringLiteral("Saves the GNSS settings to the receiver's flash memory"),
                   QRect(150, 218, 138, 27)));
    IniGPS = tab(button(Frame5, "IniGPS", QStringLiteral("INIT GNSS DATE"),
                        QStringLiteral("Initialize GNSS Receiver Date"), QRect(8, 218, 138, 27)));
}
} // namespace hv::panel
