// SPDX-License-Identifier: MIT
#include "panel/hv7panel.h"

#include "panel/accessroles.h"
#include "panel/adapterdialog.h"
#include "panel/attentionmark.h"
#include "panel/screenfit.h"
#include "panel/warnings.h"
#include "pctime/chronysocket.h"

#include "common/buildinfo.h"
#include "common/localtime.h"

#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QStyle>
#include <QWindow>

namespace hv::panel {

Hv7Panel::Hv7Panel(link::SerialLink &link, pctime::PcClock &pcClock, Warnings &warnings,
                   prefs::Preferences &preferences, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint)
    , m_link(link)
    , m_pcClock(pcClock)
    , m_echo(*this, warnings)
    , m_warnings(m_echo)
    , m_prefs(preferences)
    , m_chronySocket(std::make_unique<pctime::ChronySocketSender>())
    , m_time(build::date(), *m_chronySocket)
    , m_intake(link, m_time, m_log)
    , m_steps(m_time, pcClock, m_log)
{
    installAccessibleRoles();
    buildControls();
    connectOptions();
    connectReceiving();
    connectSettings();
    connectSenders();
    connectWindowKeys();
    connectEventLog();
    connectWall();
    connectPcUpdates();
}

Hv7Panel::~Hv7Panel() = default;

void Hv7Panel::warn(const Status &status)
{
    if (status.ok())
        return;
    if (m_collecting)
        m_collecting->append(status.description());
    else
        m_warnings.warn(status.description());
}

void Hv7Panel::setClockReadings(pctime::ClockReadings now)
{
    m_readings = now;
    m_log.setSystemNow(now.system);
    m_intake.setReadings(now);
    m_steps.setReadings(now);
    m_time.setReadings(std::move(now));
}

QString Hv7Panel::timeOfDayNow() const
{
    return localText(m_readings.system()).mid(11);
}

void Hv7Panel::connectWindowKeys()
{
    // Ctrl+Q closes the window as its close button does: through closeEvent, which stores the
    // DST place and closes the port.
    auto *quit = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), this);
    connect(quit, &QShortcut::activated, this, &QWidget::close);
    auto *help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(help, &QShortcut::activated, this, &Hv7Panel::showAbout);
    connect(AboutButton, &QPushButton::clicked, this, &Hv7Panel::showAbout);
    connect(FindAdapters, &QPushButton::clicked, this, [this] { openAdapterDialog(); });
}

void Hv7Panel::showAbout()
{
    if (auto *open = findChild<QMessageBox *>(QStringLiteral("AboutBox"))) {
        open->raise();
        open->activateWindow();
        return;
    }
    const QString text =
        tr("Horavane 3, version %1\n"
           "A control panel for a GNSS-disciplined master clock on a serial line.\n\n"
           "Licence: MIT\n"
           "Home: %2\n"
           "Qt %3 (built with Qt %4)\n\n"
           "Keys: F1 shows this box, Ctrl+L opens the log, F11 the wall clock, Ctrl+Q closes "
           "the panel.")
            .arg(QLatin1String(build::Version), QLatin1String(build::Homepage),
                 QLatin1String(qVersion()), QLatin1String(QT_VERSION_STR));
    auto *box = new QMessageBox(QMessageBox::Information, tr("About Horavane 3"), text,
                                QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("AboutBox"));
    box->setTextFormat(Qt::PlainText);
    // The address can be selected and copied, by mouse or keyboard.
    box->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    box->setIconPixmap(windowIcon().pixmap(48, 48));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
}

QSize Hv7Panel::screenRoom() const
{
    if (m_screenRoom)
        return m_screenRoom();
    const QScreen *s = screen();
    if (!s)
        return QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    // The frame is known once the window is shown; before that, a title bar's height.
    QMargins frame(0, style()->pixelMetric(QStyle::PM_TitleBarHeight), 0, 0);
    if (isVisible()) {
        const QRect outer = frameGeometry();
        const QRect inner = geometry();
        frame = QMargins(inner.left() - outer.left(), inner.top() - outer.top(),
                         outer.right() - inner.right(), outer.bottom() - inner.bottom());
    }
    return s->availableGeometry().size().shrunkBy(frame);
}

void Hv7Panel::fitToScreen()
{
    const QSize canvas(ToolsToggle == 1 ? WideWidth : NarrowWidth, ClientHeight);
    Canvas->setFixedSize(canvas);
    // Below the scroll area: the status line, and the question bar while it shows.
    const int below = StatusHeight + questionBarHeight(canvas.width());
    const ScreenFit fit = fitToRoom(canvas, screenRoom() - QSize(0, below),
                                    style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    const QSize window(fit.area.width(), fit.area.height() + below);
    setFixedSize(window);
    // Now, not when the window system confirms the new size: the scroll area never shows the
    // new canvas in the old size.
    placeRows(window);
}

void Hv7Panel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A move to another screen, or a panel added to the desktop, changes the room.
    if (!m_followsScreen && windowHandle()) {
        m_followsScreen = true;
        const auto follow = [this](QScreen *s) {
            if (s)
                connect(s, &QScreen::availableGeometryChanged, this, &Hv7Panel::fitToScreen,
                        Qt::UniqueConnection);
            fitToScreen();
        };
        connect(windowHandle(), &QWindow::screenChanged, this, follow);
        follow(windowHandle()->screen());
    } else {
        fitToScreen();
    }
}

void Hv7Panel::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    // The window manager's frame is known once it has placed the window.
    if (isVisible())
        fitToScreen();
}

void Hv7Panel::setProfile(const Profile &profile)
{
    m_profile = profile;
    showTitle();
}

void Hv7Panel::showTitle()
{
    setWindowTitle(
        panelTitle(m_profile.name(), CommSel->currentIndex() >= 0 ? CommNum : 0, m_caption));
}

QString panelTitle(const QString &profile, int port, const QString &caption)
{
    QStringList parts;
    if (!profile.isEmpty())
        parts << profile;
    if (port > 0)
        parts << QStringLiteral("Com%1").arg(port);
    parts << caption;
    return parts.join(QStringLiteral(" \u2014 "));
}

void Hv7Panel::setPortDevices(const QString &portsDir, const link::SerialDevices *devices)
{
    m_portsDir = portsDir;
    m_devices = devices;
}

AdapterDialog *Hv7Panel::openAdapterDialog()
{
    if (!m_adapterDialog) {
        m_adapterDialog = new AdapterDialog(
            m_devices, m_portsDir,
            [this](const link::SerialDevice &device, int port) { return useAdapter(device, port); },
            this);
    } else {
        m_adapterDialog->refresh();
    }
    m_adapterDialog->open();
    m_adapterDialog->raise();
    m_adapterDialog->activateWindow();
    return m_adapterDialog;
}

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

} // namespace hv::panel
