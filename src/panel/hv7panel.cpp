#include "hv7panel.h"

#include "config/dstfile.h"
#include "config/settingsframes.h"
#include "config/timeentry.h"
#include "filepickers.h"
#include "gnss/messages.h"
#include "link/commandcodes.h"
#include "link/frames.h"
#include "link/seriallink.h"
#include "link/typednumber.h"
#include "preferences.h"
#include "reports/dumpdecode.h"
#include "reports/pcclock.h"
#include "reports/timereport.h"
#include "valuetables.h"
#include "warnings.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSvgRenderer>
#include <QTimer>

#include <chrono>
#include <cmath>
#include <limits>

// Resources compiled into a static library must be registered by hand.
static void initPanelResources()
{
    Q_INIT_RESOURCE(panel);
}

namespace hv::panel {

namespace code = link::code;

namespace {

const QString KeyPort = QStringLiteral("Orlixcomm");
const QString KeyEnabled = QStringLiteral("Enabled");
const QString KeyPeriod = QStringLiteral("UpdatePeriod");
const QString KeyDrive = QStringLiteral("Drive");
const QString KeyDirectory = QStringLiteral("Directory");
const QString KeyFileIndex = QStringLiteral("FileIndex");

const QColor Grey(0xC0, 0xC0, 0xC0);
const QColor Green(0x00, 0xC0, 0x00);
const QColor Cyan(0x00, 0xFF, 0xFF);
const QColor Red(0xFF, 0x40, 0x40);
const QColor Yellow(0xFF, 0xFF, 0x00);

// Stored numbers are decimal text; a fraction rounds half to even; the result must fit 16 bits.
std::optional<std::int16_t> storedNumber(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok)
        return std::nullopt;
    const double rounded = link::roundHalfEven(value);
    if (rounded < std::numeric_limits<std::int16_t>::min() ||
        rounded > std::numeric_limits<std::int16_t>::max())
        return std::nullopt;
    return static_cast<std::int16_t>(rounded);
}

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

QPixmap renderSvg(const QString &resource, QSize size)
{
    QSvgRenderer renderer(resource);
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    renderer.render(&painter);
    return pixmap;
}

void paint(QWidget *w, QPalette::ColorRole role, const QColor &colour)
{
    QPalette p = w->palette();
    p.setColor(role, colour);
    w->setPalette(p);
}

} // namespace

Status selectRow(QComboBox *list, int row)
{
    if (row < -1 || row >= list->count())
        return Status::failure(QObject::tr("%1: the value %2 has no entry in the list (0 to %3)")
                                   .arg(list->accessibleName())
                                   .arg(row)
                                   .arg(list->count() - 1));
    list->setCurrentIndex(row);
    return Status::success();
}

Hv7Panel::Hv7Panel(link::SerialLink &link, reports::PcClock &pcClock, Warnings &warnings,
                   Preferences &preferences, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint)
    , m_link(link)
    , m_pcClock(pcClock)
    , m_warnings(warnings)
    , m_prefs(preferences)
{
    initPanelResources();
    setObjectName(QStringLiteral("HV7PANEL"));
    setWindowTitle(QStringLiteral("Horavane 3"));
    setWindowIcon(QIcon(QStringLiteral(":/horavane/icon.svg")));
    setAutoFillBackground(true);
    paint(this, QPalette::Window, Grey);
    paint(this, QPalette::Base, Qt::white);
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                      QStringLiteral("Liberation Sans"), QStringLiteral("Arial"),
                      QStringLiteral("DejaVu Sans")});
    font.setPointSizeF(8.25);
    font.setBold(true);
    setFont(font);
    setFixedSize(WideWidth, ClientHeight);

    buildControls();
    setTabOrder();
    connectReactions();
}

Hv7Panel::~Hv7Panel() = default;

// ---------------------------------------------------------------- controls

namespace {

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

QPushButton *button(QWidget *parent, const char *name, const QString &text, const QString &tip,
                    QRect rect, const QColor &colour = Green)
{
    auto *b = make<QPushButton>(parent, name, rect);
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

QComboBox *list(QWidget *parent, const char *name, const QString &accessible,
                const QStringList &rows, QRect rect)
{
    auto *c = make<QComboBox>(parent, name, rect);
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

QGroupBox *frame(QWidget *parent, const char *name, const QString &title, QRect twips)
{
    return [&] {
        auto *g = make<QGroupBox>(
            parent, name,
            QRect(twips.x() / 15, twips.y() / 15, twips.width() / 15, twips.height() / 15));
        g->setTitle(title);
        return g;
    }();
}

QLabel *display(QWidget *parent, const char *name, QRect rect)
{
    auto *l = make<QLabel>(parent, name, rect);
    l->setAlignment(Qt::AlignCenter);
    l->setFrameStyle(QFrame::Box | QFrame::Plain);
    l->setLineWidth(1);
    l->setAutoFillBackground(true);
    paint(l, QPalette::Window, Qt::black);
    paint(l, QPalette::WindowText, Yellow);
    QFont f = parent->font();
    f.setPointSizeF(13.5);
    l->setFont(f);
    return l;
}

} // namespace

void Hv7Panel::buildControls()
{
    Image1 = make<QLabel>(this, "Image1", QRect(0, 0, 1200 / 15, 900 / 15));
    Image1->setPixmap(renderSvg(QStringLiteral(":/horavane/picture.svg"), Image1->size()));

    Timedis = display(this, "Timedis", QRect(96, 6, 3735 / 15, 435 / 15));
    Timedis->setToolTip(QStringLiteral("Current time as received directly from the Master Clock"));
    Label13 = label(this, "Label13", QStringLiteral("Master Clock Time"), QRect(96, 38, 249, 16),
                    Qt::AlignCenter);
    SatNum = display(this, "SatNum", QRect(376, 6, 975 / 15, 435 / 15));
    Label22 = label(this, "Label22", QStringLiteral("Satellites"), QRect(358, 38, 101, 16),
                    Qt::AlignCenter);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(10);

    buildFrame2();
    buildFrame4();
    buildFrame1();
    buildFrame3();
    buildFrame5();
}

void Hv7Panel::buildFrame2()
{
    Frame2 = frame(this, "Frame2", QStringLiteral("Program Options"), QRect(240, 1200, 2895, 1815));
    Label2 = label(Frame2, "Label2", QStringLiteral("Serial Port:"), QRect(6, 24, 86, 21));
    QStringList ports;
    for (int i = 1; i <= 50; ++i)
        ports << QStringLiteral("Com%1").arg(i);
    CommSel = list(Frame2, "CommSel", QStringLiteral("Serial Port"), ports, QRect(98, 24, 86, 21));
    for (int i = 0; i < 50; ++i)
        CommSel->setItemData(i, i + 1);
    CommSel->setToolTip(
        QStringLiteral("Sets the Serial Port for communicating with the Master Clock"));
    UpdateEnable = checkBox(Frame2, "UpdateEnable", QStringLiteral("Update PC Clock"),
                            QRect(6, 55, 178, 21), true);
    UpdateEnable->setToolTip(
        QStringLiteral("Allows the Master Clock to synchronize the Windows system clock"));
    Label3 = label(Frame2, "Label3", QStringLiteral("Update Period:"), QRect(6, 88, 100, 21));
    UpdateVal = textBox(Frame2, "UpdateVal", 4,
                        QStringLiteral("Number of seconds between updates.  Range is 1 to 9999"),
                        QRect(112, 88, 72, 21));
}

void Hv7Panel::buildFrame4()
{
    Frame4 = frame(this, "Frame4", QStringLiteral("Set Time (UTC)"), QRect(4200, 1200, 2895, 1815));
    Label4 = label(Frame4, "Label4", QStringLiteral("Time:"), QRect(4, 30, 40, 21));
    Settime = textBox(Frame4, "Settime", 6, QStringLiteral("HHMMSS"), QRect(48, 30, 70, 21));
    SendTime = button(Frame4, "SendTime", QStringLiteral("SEND"),
                      QStringLiteral("Send Time to the clock"), QRect(124, 29, 62, 23));
    Label5 = label(Frame4, "Label5", QStringLiteral("Date:"), QRect(4, 78, 40, 21));
    Setdate = textBox(Frame4, "Setdate", 6, QStringLiteral("MMDDYY"), QRect(48, 78, 70, 21));
    SendDate = button(Frame4, "SendDate", QStringLiteral("SEND"),
                      QStringLiteral("Send Date to the clock"), QRect(124, 77, 62, 23));
}

void Hv7Panel::buildFrame1()
{
    Frame1 = frame(this, "Frame1", QStringLiteral("Master Clock Settings"),
                   QRect(240, 3240, 6855, 7335));
    const int lx = 4, lw = 112, cx = 120, cw = 148;
    auto row = [](int i) { return 22 + 35 * i; };

    Label7 = label(Frame1, "Label7", QStringLiteral("Time Zone:"), QRect(lx, row(0), lw, 21));
    QStringList zones;
    for (const ZoneRow &z : zoneRows())
        zones << z.text;
    TimeZone =
        list(Frame1, "TimeZone", QStringLiteral("Time Zone"), zones, QRect(cx, row(0), cw, 21));
    for (int i = 0; i < TimeZone->count(); ++i)
        TimeZone->setItemData(i, zoneRows()[static_cast<std::size_t>(i)].code);
    TimeZone->view()->setMinimumWidth(170);
    DSTMode = checkBox(Frame1, "DSTMode", QStringLiteral("Auto DST:"),
                       QRect(lx, row(1), lw + 22, 21), true);
    Label1 = label(Frame1, "Label1", QStringLiteral("Second Offset:"), QRect(lx, row(2), lw, 21));
    SecOffset = list(Frame1, "SecOffset", QStringLiteral("Second Offset"), secondOffsetRows(),
                     QRect(cx, row(2), cw, 21));
    Label8 =
        label(Frame1, "Label8", QStringLiteral("Millisecond Offset:"), QRect(lx, row(3), lw, 21));
    MilliOffset = list(Frame1, "MilliOffset", QStringLiteral("Millisecond Offset"),
                       milliOffsetRows(), QRect(cx, row(3), cw, 21));
    Label9 = label(Frame1, "Label9", QStringLiteral("Orlix Time Code:"), QRect(lx, row(4), lw, 21));
    OrlixMode = list(Frame1, "OrlixMode", QStringLiteral("Orlix Time Code"),
                     {QStringLiteral("KR2"), QStringLiteral("KR1")}, QRect(cx, row(4), cw, 21));
    Label11 =
        label(Frame1, "Label11", QStringLiteral("KR1 Hour Format:"), QRect(lx, row(5), lw, 21));
    const QStringList hours{QStringLiteral("12 HOUR"), QStringLiteral("24 HOUR")};
    KR1Mode = list(Frame1, "KR1Mode", QStringLiteral("KR1 Hour Format"), hours,
                   QRect(cx, row(5), cw, 21));
    Label14 =
        label(Frame1, "Label14", QStringLiteral("Display Format:"), QRect(lx, row(6), lw, 21));
    DisplayMode = list(Frame1, "DisplayMode", QStringLiteral("Display Format"), hours,
                       QRect(cx, row(6), cw, 21));
    Label15 = label(Frame1, "Label15", QStringLiteral("SMPTE Mode:"), QRect(lx, row(7), lw, 21));
    SMPTEMode =
        list(Frame1, "SMPTEMode", QStringLiteral("SMPTE Mode"),
             {QStringLiteral("SMPTE DF"), QStringLiteral("SMPTE NDF"), QStringLiteral("EBU"),
              QStringLiteral("RT 30 FPS"), QStringLiteral("RT 25 FPS")},
             QRect(cx, row(7), cw, 21));
    Label17 = label(Frame1, "Label17", QStringLiteral("SMPTE Date:"), QRect(lx, row(8), lw, 21));
    SMPTEDate = list(Frame1, "SMPTEDate", QStringLiteral("SMPTE Date"),
                     {QStringLiteral("FORMAT L"), QStringLiteral("FORMAT E"),
                      QStringLiteral("309M"), QStringLiteral("DOY")},
                     QRect(cx, row(8), cw, 21));
    Label16 = label(Frame1, "Label16", QStringLiteral("SMPTE Window:"), QRect(lx, row(9), lw, 21));
    SMPTEWin =
        list(Frame1, "SMPTEWin", QStringLiteral("SMPTE Window"),
             {QStringLiteral("3 FRAMES"), QStringLiteral("4 FRAMES"), QStringLiteral("5 FRAMES"),
              QStringLiteral("6 FRAMES"), QStringLiteral("7 FRAMES"), QStringLiteral("8 FRAMES"),
              QStringLiteral("10 FRAMES"), QStringLiteral("12 FRAMES")},
             QRect(cx, row(9), cw, 21));
    ResyncEN = checkBox(Frame1, "ResyncEN", QStringLiteral("Resync SMPTE At:"),
                        QRect(lx + 4, row(10), 136, 21), false);
    SRT = textBox(Frame1, "SRT", 6, QStringLiteral("HHMMSS"), QRect(150, row(10), 118, 21));
    ResyncNow = button(Frame1, "ResyncNow", QStringLiteral("RESYNC SMPTE NOW"),
                       QStringLiteral("Re-Sync the SMPTE Frames"), QRect(lx + 4, 410, 260, 27));

    // Right half.
    const int rx0 = 278, rw = 172, half = 84;
    Label20 =
        label(Frame1, "Label20", QStringLiteral("Sync Polarity:"), QRect(rx0, row(0), 90, 21));
    SyncPol =
        list(Frame1, "SyncPol", QStringLiteral("Sync Polarity"),
             {QStringLiteral("HIGH"), QStringLiteral("LOW")}, QRect(rx0 + 94, row(0), rw - 94, 21));
    AdvHour = button(Frame1, "AdvHour", QStringLiteral("ADV HOUR"),
                     QStringLiteral("Advance the clock one hour"), QRect(rx0, 56, half, 25));
    RetHour =
        button(Frame1, "RetHour", QStringLiteral("RET HOUR"),
               QStringLiteral("Retard the clock one hour"), QRect(rx0 + rw - half, 56, half, 25));
    Adv5 = button(Frame1, "Adv5", QStringLiteral("ADV 5mS"),
                  QStringLiteral("Advance the clock 5 milliseconds"), QRect(rx0, 88, half, 25));
    Ret5 = button(Frame1, "Ret5", QStringLiteral("RET 5mS"),
                  QStringLiteral("Retard the clock 5 milliseconds"),
                  QRect(rx0 + rw - half, 88, half, 25));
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
        RlyMin[n] = list(Frame1, "RlyMin", QStringLiteral("Relay %1 minute").arg(i + 1), relay,
                         QRect(rx0 + 16, y, 64, 21));
        RlyMin[n]->setObjectName(QStringLiteral("RlyMin_%1").arg(i));
        RlySec[n] = list(Frame1, "RlySec", QStringLiteral("Relay %1 second").arg(i + 1), relay,
                         QRect(rx0 + 92, y, 64, 21));
        RlySec[n]->setObjectName(QStringLiteral("RlySec_%1").arg(i));
        for (int r = 0; r < relay.size(); ++r) {
            RlyMin[n]->setItemData(r, r);
            RlySec[n]->setItemData(r, r);
        }
    }
    SendButton = button(Frame1, "SendButton", QStringLiteral("SEND SETTINGS"),
                        QStringLiteral("Transmits settings to the clock"), QRect(rx0, 300, rw, 27));
    ReRead = button(Frame1, "ReRead", QStringLiteral("READ DEVICE"),
                    QStringLiteral("Read Device Type/Settings"), QRect(rx0, 340, rw, 27), Cyan);
    DefaultSet = button(Frame1, "DefaultSet", QStringLiteral("SET DEFAULTS"),
                        QStringLiteral("Reset Master Clock Settings to Factory Defaults"),
                        QRect(rx0, 410, rw, 27), Red);
    ToolButton = button(Frame1, "ToolButton", QStringLiteral("TOOLS"),
                        QStringLiteral("Toggle the Tools Window"), QRect(rx0, 450, rw, 27), Yellow);
}

void Hv7Panel::buildFrame3()
{
    Frame3 = frame(this, "Frame3", QStringLiteral("Daylight Saving"), QRect(7560, 120, 4455, 6375));
    Label12 = label(Frame3, "Label12", QStringLiteral("DST Date File:"), QRect(8, 24, 100, 21));
    Drive1 = make<DriveList>(Frame3, "Drive1", QRect(112, 24, 176, 21));
    Dir1 = make<FolderList>(Frame3, "Dir1", QRect(8, 54, 280, 150));
    File1 = make<FileList>(Frame3, "File1", QRect(8, 212, 280, 160));
    SendDST = button(Frame3, "SendDST", QStringLiteral("SEND DST FILE"),
                     QStringLiteral("Sends the Custom DST Date File"), QRect(8, 384, 280, 27));
    Frame3->hide();
}

void Hv7Panel::buildFrame5()
{
    Frame5 = frame(this, "Frame5", QStringLiteral("GNSS (M8T Receiver Only)"),
                   QRect(7560, 6720, 4455, 3855));
    GnssSatSend = button(Frame5, "GnssSatSend", QStringLiteral("SET GNSS SYS"),
                         QStringLiteral("Sends the GNSS Systems setting  to the receiver"),
                         QRect(8, 24, 128, 27));
    const char *names[] = {"GPSCheck", "GLOCheck", "GALCheck", "BEICheck", "QZSCheck", "SBASCheck"};
    const QStringList captions{QStringLiteral("GPS"),     QStringLiteral("GLONASS"),
                               QStringLiteral("GALILEO"), QStringLiteral("BEIDOU"),
                               QStringLiteral("QZSS"),    QStringLiteral("SBAS")};
    QCheckBox **boxes[] = {&GPSCheck, &GLOCheck, &GALCheck, &BEICheck, &QZSCheck, &SBASCheck};
    for (int i = 0; i < 6; ++i)
        *boxes[i] = checkBox(Frame5, names[i], captions[i], QRect(168, 22 + 24 * i, 120, 21), true);
    GnssModeSend =
        button(Frame5, "GnssModeSend", QStringLiteral("SET TIME MODE"),
               QStringLiteral("Sends the GNSS Time Mode to the receiver"), QRect(8, 180, 128, 27));
    GnssTimeMode = list(Frame5, "GnssTimeMode", QStringLiteral("GNSS Time Mode"), timeModeRows(),
                        QRect(142, 183, 146, 21));
    GnssTimeMode->setToolTip(QStringLiteral("Set Time Mode and 1 PPS alignment"));
    IniGPS = button(Frame5, "IniGPS", QStringLiteral("INIT GNSS DATE"),
                    QStringLiteral("Initialize GNSS Receiver Date"), QRect(8, 218, 138, 27));
    GnssFlashSend = button(Frame5, "GnssFlashSend", QStringLiteral("SAVE GNSS"),
                           QStringLiteral("Saves the GNSS settings to the receiver's flash memory"),
                           QRect(150, 218, 138, 27));
}

void Hv7Panel::setTabOrder()
{
    std::vector<QWidget *> order{CommSel,     UpdateEnable, UpdateVal, Settime,     SendTime,
                                 Setdate,     SendDate,     TimeZone,  DSTMode,     SecOffset,
                                 MilliOffset, OrlixMode,    KR1Mode,   DisplayMode, SMPTEMode,
                                 SMPTEDate,   SMPTEWin,     ResyncEN,  SRT,         ResyncNow,
                                 SyncPol,     AdvHour,      RetHour,   Adv5,        Ret5};
    for (std::size_t i = 0; i < 4; ++i) {
        order.push_back(RlyMin[i]);
        order.push_back(RlySec[i]);
    }
    for (QWidget *w : {static_cast<QWidget *>(SendButton), static_cast<QWidget *>(ReRead),
                       static_cast<QWidget *>(DefaultSet), static_cast<QWidget *>(ToolButton),
                       static_cast<QWidget *>(Drive1), static_cast<QWidget *>(Dir1),
                       static_cast<QWidget *>(File1), static_cast<QWidget *>(SendDST),
                       static_cast<QWidget *>(GPSCheck), static_cast<QWidget *>(GLOCheck),
                       static_cast<QWidget *>(GALCheck), static_cast<QWidget *>(BEICheck),
                       static_cast<QWidget *>(QZSCheck), static_cast<QWidget *>(SBASCheck),
                       static_cast<QWidget *>(GnssSatSend), static_cast<QWidget *>(GnssTimeMode),
                       static_cast<QWidget *>(GnssModeSend), static_cast<QWidget *>(GnssFlashSend),
                       static_cast<QWidget *>(IniGPS)})
        order.push_back(w);
    for (std::size_t i = 0; i + 1 < order.size(); ++i)
        QWidget::setTabOrder(order[i], order[i + 1]);
}

void Hv7Panel::connectReactions()
{
    connect(CommSel, &QComboBox::activated, this, [this] { portSelection(); });
    connect(UpdateEnable, &QCheckBox::toggled, this, &Hv7Panel::updateSwitch);
    connect(UpdateVal, &QLineEdit::textChanged, this,
            [this](const QString &t) { warn(periodRule(t)); });
    UpdateVal->installEventFilter(this);
    connect(ToolButton, &QPushButton::clicked, this, &Hv7Panel::toolsToggle);

    connect(&m_link, &link::SerialLink::received, this, &Hv7Panel::onReceived);
    connect(&m_link, &link::SerialLink::lost, this, &Hv7Panel::onLineLost);
    connect(Timer1, &QTimer::timeout, this, &Hv7Panel::tick);

    auto oneTouch = [this](QPushButton *b, QByteArray bytes) {
        connect(b, &QPushButton::clicked, this, [this, bytes] { writeFrames({bytes}); });
    };
    oneTouch(Adv5, link::commandFrame(code::Step5ms, {code::StepAdvance}));
    oneTouch(Ret5, link::commandFrame(code::Step5ms, {code::StepRetard}));
    oneTouch(AdvHour, link::commandFrame(code::StepHour, {code::StepAdvance}));
    oneTouch(RetHour, link::commandFrame(code::StepHour, {code::StepRetard}));
    oneTouch(ResyncNow, link::commandFrame(code::ResyncNow));
    oneTouch(ReRead, link::readDeviceFrame());
    connect(DefaultSet, &QPushButton::clicked, this, [this] {
        writeFrames({link::commandFrame(code::FactoryDefaults), link::readDeviceFrame()});
    });

    connect(SendButton, &QPushButton::clicked, this, &Hv7Panel::sendSettings);
    connect(SendTime, &QPushButton::clicked, this, &Hv7Panel::sendTime);
    connect(SendDate, &QPushButton::clicked, this, &Hv7Panel::sendDate);

    connect(Drive1, &DriveList::changed, this, &Hv7Panel::driveChanged);
    connect(Dir1, &FolderList::changed, this, &Hv7Panel::folderChanged);
    connect(SendDST, &QPushButton::clicked, this, &Hv7Panel::sendDst);

    connect(GnssSatSend, &QPushButton::clicked, this, [this] {
        writeFrames({gnss::constellationCommand(gnss::constellationMask(
            GPSCheck->isChecked(), GLOCheck->isChecked(), GALCheck->isChecked(),
            BEICheck->isChecked(), QZSCheck->isChecked(), SBASCheck->isChecked()))});
    });
    connect(GnssModeSend, &QPushButton::clicked, this,
            [this] { writeFrames({gnss::timeModeCommand(GnssTimeMode->currentIndex())}); });
    connect(GnssFlashSend, &QPushButton::clicked, this,
            [this] { writeFrames({gnss::saveToFlashCommand()}); });
    connect(IniGPS, &QPushButton::clicked, this,
            [this] { writeFrames({gnss::receiverDateCommand(m_today())}); });
}

// ---------------------------------------------------------------- start-up and options

void Hv7Panel::startUp()
{
    // 1. Narrow: the tools column lies beyond the window's right edge.
    setFixedSize(NarrowWidth, ClientHeight);

    // 2-3. The stored port; selecting its row opens it.
    const QString storedPort = m_prefs.read(KeyPort, QStringLiteral("1"));
    if (const auto port = storedNumber(storedPort)) {
        CommNum = *port;
        warn(selectCommRow(CommNum - 1));
    } else {
        warn(Status::failure(tr("The stored serial port \"%1\" is not a number").arg(storedPort)));
        warn(selectCommRow(CommNum - 1));
    }

    // 4. Stale input from before we were listening means nothing.
    warn(m_link.discardInput());

    // 5. The update switch; a change stores the same value again.
    const QString enabled = m_prefs.read(KeyEnabled, QStringLiteral("0"));
    const auto state = storedNumber(enabled);
    if (state && (*state == 0 || *state == 1))
        UpdateEnable->setChecked(*state == 1);
    else
        warn(Status::failure(
            tr("The stored \"Update PC Clock\" state \"%1\" is neither 0 nor 1").arg(enabled)));

    // 6-7. The update period; the change of text runs the period rule.
    UpdateVal->setText(m_prefs.read(KeyPeriod, QStringLiteral("10")));
    if (const auto rate = periodValue(UpdateVal->text()))
        UpdateRate = *rate;
    else
        warn(periodFailure(UpdateVal->text()));

    // 8-9.
    Secctr = 2;
    GnssTimeMode->setCurrentIndex(0);

    // 10-13. The DST file pickers, each change running its reaction as a user's would.
    warn(Drive1->setDrive(platformPath(m_prefs.read(KeyDrive, QStringLiteral("C:")))));
    warn(Dir1->setPath(platformPath(m_prefs.read(KeyDirectory, QStringLiteral("C:\\")))));
    warn(File1->setPath(Dir1->path()));
    const QString storedIndex = m_prefs.read(KeyFileIndex, QStringLiteral("-1"));
    if (const auto index = storedNumber(storedIndex))
        warn(File1->selectRow(*index));
    else
        warn(Status::failure(tr("The stored file index \"%1\" is not a number").arg(storedIndex)));

    // 14. Ask the clock for its settings; the answer arrives as a settings dump.
    warn(m_link.write(link::readDeviceFrame()));

    CommSel->setFocus();
    Timer1->start();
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
    if (m_link.isOpen())
        m_link.close();
    m_link.setPortNumber(CommNum);
    guard(m_link.open());
    if (PortError == 0)
        storePreference(KeyPort, QString::number(CommNum));
}

void Hv7Panel::updateSwitch(bool checked)
{
    storePreference(KeyEnabled, checked ? QStringLiteral("1") : QStringLiteral("0"));
}

Status Hv7Panel::periodRule(const QString &text)
{
    const auto rate = periodValue(text);
    if (!rate)
        return periodFailure(text);
    UpdateRate = *rate;
    storePreference(KeyPeriod, QString::number(UpdateRate));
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
    storePreference(KeyDirectory, Dir1->path());
    storePreference(KeyDrive, Drive1->drive());
    storePreference(KeyFileIndex, QString::number(File1->selectedRow()));
}

void Hv7Panel::closeEvent(QCloseEvent *event)
{
    Timer1->stop();
    shutDown();
    m_link.close();
    QWidget::closeEvent(event);
}

void Hv7Panel::storePreference(const QString &key, const QString &value)
{
    // One box per run is enough to tell the user their choices will not be kept.
    if (!m_prefs.write(key, value) && !m_prefsWarned) {
        m_prefsWarned = true;
        m_warnings.warn(tr("Could not save preferences to %1").arg(m_prefs.location()));
    }
}

void Hv7Panel::warn(const Status &status)
{
    if (!status.ok())
        m_warnings.warn(status.description());
}

// ---------------------------------------------------------------- receiving

void Hv7Panel::onReceived(const QByteArray &bytes)
{
    const auto now = std::chrono::steady_clock::now();
    for (char c : bytes) {
        if (!m_link.isOpen())
            return;
        if (rx.push(static_cast<std::uint8_t>(c), now) == link::Receiver::Frame::Time)
            SatNum->setText(reports::satelliteText(rx.TimeData));
    }
}

void Hv7Panel::onLineLost(const QString &description)
{
    m_warnings.warn(description);
}

void Hv7Panel::tick()
{
    // A box opened by a tick runs a nested event loop: bytes keep arriving meanwhile, but no
    // second tick starts its work until the box is closed.
    if (m_tickBusy)
        return;
    m_tickBusy = true;

    if (rx.TimeFlag == 1) {
        rx.TimeFlag = 0;
        const auto asOf = rx.timeArrived;
        const reports::ClockText text = reports::clockText(rx.TimeData);
        TimeString = text.time;
        DateString = text.date;
        const auto due = reports::countDown(Secctr, UpdateRate);
        if (!due)
            m_warnings.warn(tr("The PC clock update countdown overflowed"));
        if (due.value_or(false) && UpdateEnable->isChecked()) {
            if (TimeString != QLatin1String("00:00:00"))
                warn(m_pcClock.setTime(TimeString, asOf));
            warn(m_pcClock.setDate(DateString));
        }
        Timedis->setText(reports::displayText(text));
    }
    if (rx.DumpFlag == 1) {
        rx.DumpFlag = 0;
        settingsReport();
    }

    m_tickBusy = false;
}

void Hv7Panel::settingsReport()
{
    const reports::DumpFields f = reports::decodeDump(rx.DumpData);

    ProdID = static_cast<std::int16_t>(f.prodId);
    setWindowTitle(reports::modelCaption(ProdID));

    DSTMode->setChecked(f.autoDst);
    for (int i = 0; i < TimeZone->count(); ++i) {
        TimeZone->setCurrentIndex(i);
        if (TimeZone->currentData().toInt() == f.zoneCode)
            break;
    }

    warn(selectRow(KR1Mode, f.kr1Mode));
    warn(selectRow(SMPTEDate, f.smpteDate));
    warn(selectRow(SMPTEMode, f.smpteMode));
    warn(selectRow(SMPTEWin, f.smpteWindow));
    ResyncEN->setChecked(f.resyncEnable);
    SRT->setText(f.resyncTime);
    for (std::size_t i = 0; i < 4; ++i) {
        warn(selectRow(RlySec[i], f.relaySec[i]));
        warn(selectRow(RlyMin[i], f.relayMin[i]));
    }
    warn(selectRow(OrlixMode, f.timeCode));
    warn(selectRow(DisplayMode, f.displayFormat));

    if (ProdID == 0 || ProdID == 3) {
        Label20->hide();
        SyncPol->setEnabled(false);
        SyncPol->hide();
        for (QPushButton *b : {Adv5, Ret5, AdvHour, RetHour})
            b->setEnabled(false);
        for (QPushButton *b : {Adv5, Ret5, AdvHour, RetHour})
            b->hide();
        for (QWidget *w : {static_cast<QWidget *>(Label1), static_cast<QWidget *>(Label8),
                           static_cast<QWidget *>(MilliOffset), static_cast<QWidget *>(SecOffset)})
            w->show();
        if (f.milliCode > 0 && f.milliCode < 100)
            MilliOffset->setCurrentIndex(f.milliCode - 1);
        if (f.secondCode < 21)
            SecOffset->setCurrentIndex(f.secondCode);
    } else if (ProdID == 1) {
        for (QWidget *w : {static_cast<QWidget *>(Label1), static_cast<QWidget *>(Label8),
                           static_cast<QWidget *>(MilliOffset), static_cast<QWidget *>(SecOffset)})
            w->hide();
        for (QPushButton *b : {Adv5, Ret5, AdvHour, RetHour})
            b->setEnabled(true);
        for (QPushButton *b : {Adv5, Ret5, AdvHour, RetHour})
            b->show();
        Label20->show();
        SyncPol->setEnabled(true);
        SyncPol->show();
        warn(selectRow(SyncPol, f.syncPolarity));
    }

    const bool gnss = ProdID == 0;
    Frame5->setVisible(gnss);
    SatNum->setVisible(gnss);
    Label22->setVisible(gnss);
}

// ---------------------------------------------------------------- sending

void Hv7Panel::writeFrames(std::initializer_list<QByteArray> writes)
{
    writeFrames(std::vector<QByteArray>(writes));
}

void Hv7Panel::writeFrames(const std::vector<QByteArray> &writes)
{
    if (!m_link.isOpen()) {
        m_warnings.warn(m_link.portLabel() + tr(": the port is not open"));
        return;
    }
    for (const QByteArray &w : writes) {
        const Status s = m_link.write(w);
        if (!s.ok()) {
            m_warnings.warn(s.description());
            return;
        }
    }
}

void Hv7Panel::sendSettings()
{
    config::PanelSettings s;
    s.timeZoneCode = TimeZone->currentIndex() < 0 ? -1 : TimeZone->currentData().toInt();
    s.autoDst = DSTMode->isChecked();
    s.orlixMode = OrlixMode->currentIndex();
    s.kr1Mode = KR1Mode->currentIndex();
    s.displayMode = DisplayMode->currentIndex();
    s.smpteMode = SMPTEMode->currentIndex();
    s.smpteDate = SMPTEDate->currentIndex();
    s.smpteWindow = SMPTEWin->currentIndex();
    s.resyncEnable = ResyncEN->isChecked();
    s.resyncTime = SRT->text();
    s.secOffset = SecOffset->currentIndex();
    s.milliOffset = MilliOffset->currentIndex();
    s.syncPol = SyncPol->currentIndex();
    for (std::size_t i = 0; i < 4; ++i) {
        s.relayMin[i] = RlyMin[i]->currentIndex();
        s.relaySec[i] = RlySec[i]->currentIndex();
    }
    const config::SettingsPlan plan = config::settingsWrites(s, ProdID);
    if (!plan.refusal.isEmpty()) {
        m_warnings.warn(plan.refusal);
        return;
    }
    writeFrames(plan.writes);
}

void Hv7Panel::sendTime()
{
    const QByteArray frame = config::setTimeFrame(Settime->text());
    if (!frame.isEmpty())
        writeFrames({frame});
}

void Hv7Panel::sendDate()
{
    const QByteArray frame = config::setDateFrame(Setdate->text());
    if (!frame.isEmpty())
        writeFrames({frame});
}

void Hv7Panel::driveChanged()
{
    Dir1->setPath(Drive1->drive()); // a drive that cannot be read leaves the folder as it was
}

void Hv7Panel::folderChanged()
{
    File1->setPath(Dir1->path());
    File1->selectRow(0); // an empty folder leaves nothing selected
}

void Hv7Panel::sendDst()
{
    const QString name = File1->selectedName();
    const QString path = name.isEmpty() ? QString() : QDir(File1->path()).filePath(name);
    const config::DstUpload upload = config::readDstFile(path);
    if (!upload.ok()) {
        m_warnings.warn(upload.failure);
        return;
    }
    writeFrames({upload.bytes});
}

} // namespace hv::panel
