// SPDX-License-Identifier: MIT
// The window's controls: what each one is, where it stands, and its place in the tab chain.
#include "panel/hv7panel.h"

#include "panel/accessroles.h"
#include "panel/appearance.h"
#include "panel/filepickers.h"
#include "panel/valuetables.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QSvgRenderer>
#include <QTimer>

#include <functional>
#include <utility>

// Resources compiled into a static library must be registered by hand.
static void initPanelResources()
{
    Q_INIT_RESOURCE(panel);
}

namespace hv::panel {

namespace {

// A list or check box that the wheel merely passes over changes nothing: unless it has the
// keyboard focus, the wheel scrolls the window instead.
class WheelOnlyWithFocus : public QObject
{
public:
    WheelOnlyWithFocus(QScrollArea *area, QObject *parent)
        : QObject(parent)
        , m_area(area)
    {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Wheel || static_cast<QWidget *>(watched)->hasFocus())
            return false;
        QCoreApplication::sendEvent(m_area->viewport(), event);
        event->accept(); // scrolled or not, it goes no further
        return true;
    }

private:
    QScrollArea *m_area;
};

} // namespace

// Links each focusable control to the one built before it, so the tab order is the build order.
class TabChain
{
public:
    template<typename W> W *operator()(W *w)
    {
        if (m_last)
            QWidget::setTabOrder(m_last, w);
        m_last = w;
        return w;
    }

private:
    QWidget *m_last = nullptr;
};

namespace {

using namespace look;

// Drawn at the screen's device pixel ratio, so the picture stays sharp when the desktop scales.
QPixmap renderSvg(const QString &resource, QSize size, qreal pixelRatio)
{
    QSvgRenderer renderer(resource);
    QPixmap pixmap(size * pixelRatio);
    pixmap.setDevicePixelRatio(pixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return pixmap;
}

// The window icon at the sizes title bars and task switchers show. An icon made from the SVG file
// itself would load the SVG icon-engine plugin and draw it at more sizes than any title bar uses.
QIcon panelIcon()
{
    QIcon icon;
    for (const int side : {16, 32, 48})
        icon.addPixmap(renderSvg(QStringLiteral(":/horavane/icon.svg"), QSize(side, side), 1.0));
    return icon;
}

template<typename W> W *make(QWidget *parent, const char *name, QRect rect)
{
    auto *w = new W(parent);
    w->setObjectName(QLatin1String(name));
    w->setGeometry(rect);
    return w;
}

QLabel *label(QWidget *parent, const char *name, const QString &text, QRect rect,
              Qt::Alignment align = Qt::AlignRight | Qt::AlignVCenter)
{
    auto *l = make<QLabel>(parent, name, rect);
    l->setText(text);
    l->setAlignment(align);
    return l;
}

// A button in one of the panel's colours. Its focus frame is drawn in black: the style's own,
// in the selection colour, is lost on green, cyan, red and yellow.
class ColouredButton : public QPushButton
{
public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPushButton::paintEvent(event);
        if (!hasFocus())
            return;
        QPainter painter(this);
        painter.setPen(QPen(Qt::black, 2, Qt::DashLine));
        painter.drawRect(QRectF(rect()).adjusted(4, 4, -4, -4));
    }
};

QPushButton *button(QWidget *parent, const char *name, const QString &text, const QString &tip,
                    QRect rect, const QColor &colour = Green)
{
    auto *b = make<ColouredButton>(parent, name, rect);
    b->setText(text);
    b->setToolTip(tip);
    paint(b, QPalette::Button, colour);
    paint(b, QPalette::ButtonText, Qt::black);
    return b;
}

QCheckBox *checkBox(QWidget *parent, const char *name, const QString &text, QRect rect,
                    bool boxRight)
{
    auto *c = make<QCheckBox>(parent, name, rect);
    c->setText(text);
    if (boxRight)
        c->setLayoutDirection(Qt::RightToLeft);
    return c;
}

// The port list: each row names the device its port leads to ("Com3 — ttyUSB0 (FT232R USB
// UART)"), read anew each time the list opens, as adapters come and go; the closed box shows the
// port alone, which is what its width holds.
class PortList : public QComboBox
{
public:
    using QComboBox::QComboBox;
    void setBeforeOpening(std::function<void()> before) { m_before = std::move(before); }
    void showPopup() override
    {
        if (m_before)
            m_before();
        QComboBox::showPopup();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QStylePainter painter(this);
        painter.setPen(palette().color(QPalette::Text));
        QStyleOptionComboBox option;
        initStyleOption(&option);
        option.currentText = option.currentText.section(QLatin1Char(' '), 0, 0);
        painter.drawComplexControl(QStyle::CC_ComboBox, option);
        painter.drawControl(QStyle::CE_ComboBoxLabel, option);
    }

private:
    std::function<void()> m_before;
};

template<typename List = QComboBox>
List *list(QWidget *parent, const char *name, const QString &accessible, const QStringList &rows,
           QRect rect)
{
    auto *c = make<List>(parent, name, rect);
    c->setAccessibleName(accessible);
    c->addItems(rows);
    c->setCurrentIndex(-1);
    c->setMaxVisibleItems(16);
    return c;
}

QLineEdit *textBox(QWidget *parent, const char *name, int maxLength, const QString &tip, QRect rect)
{
    auto *e = make<QLineEdit>(parent, name, rect);
    e->setMaxLength(maxLength);
    e->setToolTip(tip);
    return e;
}

// Frames are placed by their twips rectangles, 15 twips to a pixel.
QGroupBox *frame(QWidget *parent, const char *name, const QString &title, QRect twips)
{
    auto *g = make<QGroupBox>(
        parent, name,
        QRect(twips.x() / 15, twips.y() / 15, twips.width() / 15, twips.height() / 15));
    g->setTitle(title);
    return g;
}

QLabel *display(QWidget *parent, const char *name, QRect rect)
{
    auto *l = make<QLabel>(parent, name, rect);
    l->setTextFormat(Qt::PlainText); // the clock's values, never read as markup
    l->setAlignment(Qt::AlignCenter);
    l->setFrameStyle(QFrame::Box | QFrame::Plain);
    l->setLineWidth(1);
    l->setAutoFillBackground(true);
    paint(l, QPalette::Window, Qt::black);
    setDisplayLive(l, true);
    QFont f = parent->font();
    f.setPointSizeF(13.5);
    l->setFont(f);
    return l;
}

// A caption for a list that has none on screen: a hidden label carrying the list's accessible
// name, which screen readers find through the label relation Qt gives a label's buddy.
void labelUnseen(QComboBox *list)
{
    auto *caption = new QLabel(list->accessibleName(), list->parentWidget());
    caption->setObjectName(list->objectName() + QStringLiteral("Caption"));
    caption->adjustSize();
    caption->setBuddy(list);
    caption->hide();
}

} // namespace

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
    Image1->setPixmap(renderSvg(QStringLiteral(":/horavane/picture.svg"), Image1->size(),
                                Image1->devicePixelRatioF()));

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
    WarningMark->setIconSize(QSize(StatusHeight - 6, StatusHeight - 6));
    WarningMark->setToolTip(
        QStringLiteral("A warning you have not seen yet: open the log (Ctrl+L)"));
    WarningMark->setAccessibleName(QStringLiteral("Unseen warning"));
    WarningMark->setAccessibleDescription(QStringLiteral("Opens the log"));
    WarningMark->hide();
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
    // The scroll area takes what the status row leaves; the status line runs the window's whole
    // width, narrow or wide, but for the buttons at its end: the warning mark while it shows,
    // Log and About.
    const int client = window.height() - StatusHeight;
    ClientArea->setGeometry(0, 0, window.width(), client);
    const int buttons = window.width() - AboutWidth - LogWidth;
    const int line = WarningMark->isHidden() ? buttons : buttons - MarkWidth;
    StatusLine->setGeometry(0, client, line, StatusHeight);
    WarningMark->setGeometry(line, client, MarkWidth, StatusHeight);
    LogButton->setGeometry(buttons, client, LogWidth, StatusHeight);
    AboutButton->setGeometry(window.width() - AboutWidth, client, AboutWidth, StatusHeight);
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
    portList->setBeforeOpening([this] { refreshPortRows(); });
    CommSel = tab(portList);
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
    m_updateTip = UpdateEnable->toolTip();
    Label3 = label(Frame2, "Label3", QStringLiteral("Update Period:"), QRect(6, 88, 100, 21));
    UpdateVal =
        tab(textBox(Frame2, "UpdateVal", 4,
                    QStringLiteral("Number of seconds between updates.  Range is 1 to 9999"),
                    QRect(112, 88, 72, 21)));
}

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

void Hv7Panel::buildFrame1(TabChain &tab)
{
    Frame1 = frame(Canvas, "Frame1", QStringLiteral("Master Clock Settings"),
                   QRect(240, 3240, 6855, 7335));
    const int lx = 4, lw = 112, cx = 120, cw = 148;
    auto row = [](int i) { return 22 + 35 * i; };

    // Left half: a column of captions, each with its control to the right.
    Label7 = label(Frame1, "Label7", QStringLiteral("Time Zone:"), QRect(lx, row(0), lw, 21));
    QStringList zones;
    for (const ZoneRow &z : zoneRows())
        zones << z.text;
    TimeZone = tab(
        list(Frame1, "TimeZone", QStringLiteral("Time Zone"), zones, QRect(cx, row(0), cw, 21)));
    for (int i = 0; i < TimeZone->count(); ++i)
        TimeZone->setItemData(i, zoneRows()[static_cast<std::size_t>(i)].code);
    TimeZone->view()->setMinimumWidth(170);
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
    const QStringList relay = relayRows();
    for (int i = 0; i < 4; ++i) {
        const int y = 162 + 30 * i;
        const auto n = static_cast<std::size_t>(i);
        RlyMin[n] = tab(list(Frame1, "RlyMin", QStringLiteral("Relay %1 minute").arg(i + 1), relay,
                             QRect(rx0 + 16, y, 64, 21)));
        RlyMin[n]->setObjectName(QStringLiteral("RlyMin_%1").arg(i));
        RlySec[n] = tab(list(Frame1, "RlySec", QStringLiteral("Relay %1 second").arg(i + 1), relay,
                             QRect(rx0 + 92, y, 64, 21)));
        RlySec[n]->setObjectName(QStringLiteral("RlySec_%1").arg(i));
        for (int r = 0; r < relay.size(); ++r) {
            RlyMin[n]->setItemData(r, r);
            RlySec[n]->setItemData(r, r);
        }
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
    Frame3->hide();
}

void Hv7Panel::buildFrame5(TabChain &tab)
{
    Frame5 = frame(ToolsColumn, "Frame5", QStringLiteral("GNSS (M8T Receiver Only)"),
                   QRect(7560 - 7410, 6720, 4455, 3855));
    // A right-aligned column of check boxes, with the send button at the top left.
    const char *names[] = {"GPSCheck", "GLOCheck", "GALCheck", "BEICheck", "QZSCheck", "SBASCheck"};
    const QStringList captions{QStringLiteral("GPS"),     QStringLiteral("GLONASS"),
                               QStringLiteral("GALILEO"), QStringLiteral("BEIDOU"),
                               QStringLiteral("QZSS"),    QStringLiteral("SBAS")};
    QCheckBox **boxes[] = {&GPSCheck, &GLOCheck, &GALCheck, &BEICheck, &QZSCheck, &SBASCheck};
    for (int i = 0; i < 6; ++i)
        *boxes[i] =
            tab(checkBox(Frame5, names[i], captions[i], QRect(168, 22 + 24 * i, 120, 21), true));
    GnssSatSend = tab(button(Frame5, "GnssSatSend", QStringLiteral("SET GNSS SYS"),
                             QStringLiteral("Sends the GNSS Systems setting  to the receiver"),
                             QRect(8, 24, 128, 27)));
    GnssTimeMode = tab(list(Frame5, "GnssTimeMode", QStringLiteral("GNSS time mode"),
                            timeModeRows(), QRect(142, 183, 146, 21)));
    GnssTimeMode->setToolTip(QStringLiteral("Set Time Mode and 1 PPS alignment"));
    GnssModeSend = tab(button(Frame5, "GnssModeSend", QStringLiteral("SET TIME MODE"),
                              QStringLiteral("Sends the GNSS Time Mode to the receiver"),
                              QRect(8, 180, 128, 27)));
    GnssFlashSend =
        tab(button(Frame5, "GnssFlashSend", QStringLiteral("SAVE GNSS"),
                   QStringLiteral("Saves the GNSS settings to the receiver's flash memory"),
                   QRect(150, 218, 138, 27)));
    IniGPS = tab(button(Frame5, "IniGPS", QStringLiteral("INIT GNSS DATE"),
                        QStringLiteral("Initialize GNSS Receiver Date"), QRect(8, 218, 138, 27)));
}

} // namespace hv::panel
