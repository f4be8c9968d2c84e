// SPDX-License-Identifier: MIT
// The window's controls, by the names the clock's documentation uses, and the window's geometry:
// the part of the panel that controls.cpp and controlframes.cpp build.
#pragma once

#include <array>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QTimer;
class QWidget;

namespace hv::panel {

class DriveList;
class FileList;
class FolderList;
class StatusLineLabel;

struct Hv7Controls
{
    // Window geometry in twips, 15 to a pixel at 96 dpi, and the status line below it all.
    static constexpr int NarrowWidth = 7410 / 15;
    static constexpr int WideWidth = 12270 / 15;
    static constexpr int ClientHeight = 10830 / 15;
    static constexpr int StatusHeight = 36; // two lines of the status line
    static constexpr int WindowHeight = ClientHeight + StatusHeight;
    static constexpr int AboutWidth = 56; // the About button at the status line's right end
    static constexpr int LogWidth = 40;   // the Log button, left of it
    static constexpr int WallWidth = 40;  // the Wall button, left of that
    static constexpr int MarkWidth = StatusHeight; // the warning mark, left of that, when shown

    // Every control below stands on the canvas, which the scroll area shows whole where the
    // screen has room for it; the status line and the About button stand below the scroll area.
    QScrollArea *ClientArea = nullptr;
    QWidget *Canvas = nullptr;

    // Controls, by the names the clock's documentation uses.
    QLabel *Image1 = nullptr;
    QLabel *Timedis = nullptr;
    QLabel *Label13 = nullptr;
    // How far the PC's clock is from the clock, "PC clock +0.4 ms" (the PC ahead); opens the
    // PC Clock window.
    QPushButton *PcClockReadout = nullptr;
    QLabel *SatNum = nullptr;
    QLabel *Label22 = nullptr;
    QTimer *Timer1 = nullptr;

    QGroupBox *Frame2 = nullptr;
    QLabel *Label2 = nullptr;
    QComboBox *CommSel = nullptr;
    QPushButton *FindAdapters = nullptr; // "Find adapters...", beside the port list
    QCheckBox *UpdateEnable = nullptr;
    QLabel *Label3 = nullptr;
    QLineEdit *UpdateVal = nullptr;

    QGroupBox *Frame4 = nullptr;
    QLabel *Label4 = nullptr;
    QLineEdit *Settime = nullptr;
    QPushButton *SendTime = nullptr;
    QLabel *Label5 = nullptr;
    QLineEdit *Setdate = nullptr;
    QPushButton *SendDate = nullptr;

    QGroupBox *Frame1 = nullptr;
    QLabel *Label7 = nullptr;
    QComboBox *TimeZone = nullptr;
    QCheckBox *DSTMode = nullptr;
    QLabel *Label1 = nullptr;
    QComboBox *SecOffset = nullptr;
    QLabel *Label8 = nullptr;
    QComboBox *MilliOffset = nullptr;
    QLabel *Label9 = nullptr;
    QComboBox *OrlixMode = nullptr;
    QLabel *Label11 = nullptr;
    QComboBox *KR1Mode = nullptr;
    QLabel *Label14 = nullptr;
    QComboBox *DisplayMode = nullptr;
    QLabel *Label15 = nullptr;
    QComboBox *SMPTEMode = nullptr;
    QLabel *Label17 = nullptr;
    QComboBox *SMPTEDate = nullptr;
    QLabel *Label16 = nullptr;
    QComboBox *SMPTEWin = nullptr;
    QCheckBox *ResyncEN = nullptr;
    QLineEdit *SRT = nullptr;
    QPushButton *ResyncNow = nullptr;
    QLabel *Label20 = nullptr;
    QComboBox *SyncPol = nullptr;
    QPushButton *AdvHour = nullptr;
    QPushButton *RetHour = nullptr;
    QPushButton *Adv5 = nullptr;
    QPushButton *Ret5 = nullptr;
    QLabel *Label19 = nullptr;
    QLabel *Label6 = nullptr;
    QLabel *Label10 = nullptr;
    std::array<QComboBox *, 4> RlyMin{};
    std::array<QComboBox *, 4> RlySec{};
    QPushButton *SendButton = nullptr;
    QPushButton *ReRead = nullptr;
    QPushButton *DefaultSet = nullptr;
    QPushButton *ToolButton = nullptr;

    // The tools column's frames stand in it; it is hidden while the window is narrow, so
    // nothing beyond the window's edge takes the focus or is reported as showing.
    QWidget *ToolsColumn = nullptr;
    QGroupBox *Frame3 = nullptr;
    QLabel *Label12 = nullptr;
    DriveList *Drive1 = nullptr;
    FolderList *Dir1 = nullptr;
    FileList *File1 = nullptr;
    QPushButton *SendDST = nullptr;

    QGroupBox *Frame5 = nullptr;
    QPushButton *GnssSatSend = nullptr;
    QCheckBox *GPSCheck = nullptr;
    QCheckBox *GLOCheck = nullptr;
    QCheckBox *GALCheck = nullptr;
    QCheckBox *BEICheck = nullptr;
    QCheckBox *QZSCheck = nullptr;
    QCheckBox *SBASCheck = nullptr;
    QPushButton *GnssModeSend = nullptr;
    QComboBox *GnssTimeMode = nullptr;
    QPushButton *IniGPS = nullptr;
    QPushButton *GnssFlashSend = nullptr;

    // The last thing sent or received that the user should know, with the time.
    StatusLineLabel *StatusLine = nullptr;
    // Shown while a warning has not been seen in the log; opens it.
    QPushButton *WarningMark = nullptr;
    // Opens the wall view (F11).
    QPushButton *WallButton = nullptr;
    QPushButton *LogButton = nullptr;
    QPushButton *AboutButton = nullptr;
};

} // namespace hv::panel
