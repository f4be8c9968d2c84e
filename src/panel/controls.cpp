// SPDX-License-Identifier: MIT
// The window's controls: where the rows stand and how the fields are named; the frames are built
// in controlframes.cpp from the kinds in controlkinds.h.
#include "panel/hv7panel.h"

#include "panel/accessroles.h"
#include "panel/appearance.h"
#include "panel/controlkinds.h"
#include "panel/filepickers.h"
#include "panel/questionbar.h"
#include "panel/statusline.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>

#include <utility>

// Resources compiled into a static library must be registered by hand.
static void initPanelResources()
{
    Q_INIT_RESOURCE(pictures);
}

namespace hv::panel {

using namespace controlkinds;
using namespace look;

void Hv7Panel::buildControls()
{
    initPanelResources();
    setObjectName(QStringLiteral("HV7PANEL"));
    setWindowTitle(QStringLiteral("Horavane 3"));
    setWindowIcon(panelIcon());
    setAutoFillBackground(true);
    setPalette(panelPalette());
    QFont font;
    // Only families the platform has: each missing one costs a font-matching search at start.
#ifdef Q_OS_WIN
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                      QStringLiteral("Arial")});
#else
    font.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
#endif
    font.setPointSizeF(8.25);
    font.setBold(true);
    setFont(font);
    setFixedSize(WideWidth, WindowHeight);

    // The controls stand on a canvas in a scroll area: on a screen with room for the window the
    // area shows all of it and nothing scrolls; on a smaller one the window shrinks to fit and
    // the canvas scrolls. The area takes no focus of its own: Tab goes from control to control,
    // and the area scrolls to the one that has it.
    ClientArea = make<QScrollArea>(this, "ClientArea", QRect(0, 0, WideWidth, ClientHeight));
    ClientArea->setFrameShape(QFrame::NoFrame);
    ClientArea->setFocusPolicy(Qt::NoFocus);
    Canvas = new QWidget;
    Canvas->setObjectName(QStringLiteral("Canvas"));
    Canvas->setFixedSize(WideWidth, ClientHeight);
    ClientArea->setWidget(Canvas); // before the controls, which take the window's font from it

    Image1 = make<QLabel>(Canvas, "Image1", QRect(0, 0, 1200 / 15, 900 / 15));
    Image1->setPixmap(panelPicture(Image1->size(), Image1->devicePixelRatioF()));

    Timedis = display(Canvas, "Timedis", QRect(96, 6, 3735 / 15, 435 / 15));
    Timedis->setToolTip(QStringLiteral("Current time as received directly from the Master Clock"));
    m_liveTip = Timedis->toolTip();
    Label13 = label(Canvas, "Label13", QStringLiteral("Master Clock Time"), QRect(96, 38, 249, 16),
                    Qt::AlignCenter);
    PcClockReadout = make<QPushButton>(Canvas, "PcClockReadout", QRect(96, 56, 249, 20));
    PcClockReadout->setFlat(true);
    PcClockReadout->setText(QStringLiteral("PC clock"));
    PcClockReadout->setAccessibleName(QStringLiteral("PC clock offset"));
    PcClockReadout->setToolTip(QStringLiteral("No confirmed time frame yet"));
    SatNum = display(Canvas, "SatNum", QRect(376, 6, 975 / 15, 435 / 15));
    Label22 = label(Canvas, "Label22", QStringLiteral("Satellites"), QRect(358, 38, 101, 16),
                    Qt::AlignCenter);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setSingleShot(true);
    Timer1->setInterval(10);

    // The frames are built in tab order, so the port list comes first and has the focus.
    TabChain tab;
    buildFrame2(tab);
    buildFrame4(tab);
    buildFrame1(tab);
    // The tools column: hidden while the window is narrow (start-up narrows it).
    ToolsColumn = make<QWidget>(Canvas, "ToolsColumn",
                                QRect(NarrowWidth, 0, WideWidth - NarrowWidth, ClientHeight));
    ToolsColumn->hide();
    buildFrame3(tab);
    buildFrame5(tab);

    // Reached after the controls the clock's documentation orders, before the status line.
    tab(FindAdapters);
    tab(PcClockReadout);
    // Above the status line while it asks: its text, then its answers.
    m_questionBar = new QuestionBar(this);
    m_questionBar->setAccessibleName(QStringLiteral("Question about the PC's clock"));
    tab(m_questionBar->textLabel());
    tab(m_questionBar->acceptButton());
    tab(m_questionBar->declineButton());
    StatusLine = tab(make<StatusLineLabel>(
        this, "StatusLine", QRect(0, ClientHeight, width() - AboutWidth, StatusHeight)));
    StatusLine->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    StatusLine->setIndent(4);
    StatusLine->setTextFormat(Qt::PlainText);
    StatusLine->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    // Reached by Tab like the fields, so a keyboard or screen-reader user can read it again.
    // After the flags, which would make it take the focus by click only.
    StatusLine->setFocusPolicy(Qt::StrongFocus);
    // Its name is the text it shows (see StatusLineLabel); this says what it is.
    StatusLine->setAccessibleDescription(QStringLiteral("Status line"));
    // Between the status line and the Log button while a warning has not been seen in the log.
    WarningMark = tab(
        make<QPushButton>(this, "WarningMark", QRect(0, ClientHeight, MarkWidth, StatusHeight)));
    // Its icon comes as it first shows: looking it up reads the icon theme, a start-up cost
    // for a mark most runs never show.
    WarningMark->setIconSize(QSize(20, 20));
    WarningMark->setToolTip(
        QStringLiteral("A warning you have not seen yet: open the log (Ctrl+L)"));
    WarningMark->setAccessibleName(QStringLiteral("Unseen warning"));
    WarningMark->setAccessibleDescription(QStringLiteral("Opens the log"));
    WarningMark->hide();
    WallButton =
        tab(make<QPushButton>(this, "WallButton", QRect(0, ClientHeight, WallWidth, StatusHeight)));
    WallButton->setText(QStringLiteral("Wall"));
    WallButton->setToolTip(
        QStringLiteral("The clock's time and state, large enough to read across a room (F11)"));
    WallButton->setAccessibleName(QStringLiteral("Wall clock"));
    LogButton =
        tab(make<QPushButton>(this, "LogButton", QRect(0, ClientHeight, LogWidth, StatusHeight)));
    LogButton->setText(QStringLiteral("Log"));
    LogButton->setToolTip(QStringLiteral("What happened: commands, reports, warnings (Ctrl+L)"));
    LogButton->setAccessibleName(QStringLiteral("Log"));
    AboutButton = tab(make<QPushButton>(
        this, "AboutButton", QRect(width() - AboutWidth, ClientHeight, AboutWidth, StatusHeight)));
    AboutButton->setText(QStringLiteral("About"));
    AboutButton->setToolTip(QStringLiteral("About Horavane 3 (F1)"));
    AboutButton->setAccessibleName(QStringLiteral("About Horavane 3"));
    nameFields();

    // Lists take the wheel only with the keyboard focus, and never the focus from the wheel.
    auto *wheel = new WheelOnlyWithFocus(ClientArea, this);
    for (QComboBox *list : Canvas->findChildren<QComboBox *>()) {
        list->setFocusPolicy(Qt::StrongFocus);
        list->installEventFilter(wheel);
    }
    for (QCheckBox *box : Canvas->findChildren<QCheckBox *>())
        box->installEventFilter(wheel);
}

void Hv7Panel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeRows(size());
}

void Hv7Panel::placeRows(QSize window)
{
    // The scroll area takes what the question bar (while it asks) and the status row leave; the
    // bar and the status line run the window's whole width, narrow or wide, but for the buttons
    // at the status line's end: the warning mark while it shows, Wall, Log and About.
    const int bar = questionBarHeight(window.width());
    const int client = window.height() - StatusHeight - bar;
    ClientArea->setGeometry(0, 0, window.width(), client);
    if (bar > 0)
        m_questionBar->setGeometry(0, client, window.width(), bar);
    const int status = client + bar;
    const int log = window.width() - AboutWidth - LogWidth;
    const int buttons = log - WallWidth;
    const int line = WarningMark->isHidden() ? buttons : buttons - MarkWidth;
    StatusLine->setGeometry(0, status, line, StatusHeight);
    WarningMark->setGeometry(line, status, MarkWidth, StatusHeight);
    WallButton->setGeometry(buttons, status, WallWidth, StatusHeight);
    LogButton->setGeometry(log, status, LogWidth, StatusHeight);
    AboutButton->setGeometry(window.width() - AboutWidth, status, AboutWidth, StatusHeight);
}

void Hv7Panel::nameFields()
{
    // A caption beside a field is its buddy: screen readers name the field by it (and the two
    // displays by theirs, while their own name is the text they show).
    const std::pair<QLabel *, QWidget *> captioned[] = {
        {Label2, CommSel},   {Label3, UpdateVal},    {Label4, Settime},     {Label5, Setdate},
        {Label7, TimeZone},  {Label1, SecOffset},    {Label8, MilliOffset}, {Label9, OrlixMode},
        {Label11, KR1Mode},  {Label14, DisplayMode}, {Label15, SMPTEMode},  {Label17, SMPTEDate},
        {Label16, SMPTEWin}, {Label20, SyncPol},     {Label12, Drive1},     {Label13, Timedis},
        {Label22, SatNum}};
    for (const auto &[caption, field] : captioned)
        caption->setBuddy(field);
    // Fields with no label of their own.
    SRT->setAccessibleName(QStringLiteral("Resync SMPTE At"));
    Drive1->setAccessibleName(QStringLiteral("Drive"));
    Dir1->setAccessibleName(QStringLiteral("DST Date File folder"));
    File1->setAccessibleName(QStringLiteral("DST Date File"));
    // Two buttons read "SEND": each is named for what it sends.
    SendTime->setAccessibleName(QStringLiteral("Send time"));
    SendDate->setAccessibleName(QStringLiteral("Send date"));
    Image1->setAccessibleName(QStringLiteral("Master clock with its GNSS antenna"));
    // On Linux Qt names a list by its current entry, and screen readers say what labels it
    // before that. Lists without a caption of their own get one that is never drawn, so the
    // eight relay lists are not all "00".
    for (std::size_t i = 0; i < 4; ++i) {
        labelUnseen(RlyMin[i]);
        labelUnseen(RlySec[i]);
    }
    labelUnseen(GnssTimeMode);
    labelUnseen(Drive1); // after the frame's caption "DST Date File:"
    // What to type, shown only while a box is empty; it is not the box's text.
    Settime->setPlaceholderText(QStringLiteral("HHMMSS"));
    Setdate->setPlaceholderText(QStringLiteral("MMDDYY"));
}

} // namespace hv::panel
