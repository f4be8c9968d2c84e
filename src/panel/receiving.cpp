// What arrives from the clock: bytes into the receive window, a lost line, and the 10 ms tick
// that turns waiting frames into the display, the PC's clock and the settings controls.
#include "panel/hv7panel.h"

#include "link/seriallink.h"
#include "panel/warnings.h"
#include "reports/pcclockupdate.h"
#include "reports/timereport.h"

#include <QCheckBox>
#include <QLabel>
#include <QTimer>

#include <chrono>

namespace hv::panel {

void Hv7Panel::connectReceiving()
{
    connect(&m_link, &link::SerialLink::received, this, &Hv7Panel::onReceived);
    connect(&m_link, &link::SerialLink::lost, this, &Hv7Panel::onLineLost);
    connect(Timer1, &QTimer::timeout, this, &Hv7Panel::tick);
}

void Hv7Panel::onReceived(const QByteArray &bytes)
{
    const auto now = std::chrono::steady_clock::now();
    for (char c : bytes) {
        if (!m_link.isOpen())
            return;
        if (rx.push(static_cast<std::uint8_t>(c), now) == link::ReceiveWindow::Frame::Time)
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
        const reports::ClockReport report = reports::clockReport(rx.TimeData);
        TimeString = report.time;
        DateString = report.date;
        const auto due = reports::countDown(Secctr, UpdateRate);
        if (!due)
            m_warnings.warn(tr("The PC clock update countdown overflowed"));
        if (due.value_or(false) && UpdateEnable->isChecked()) {
            // At midnight only the date is set.
            if (!report.midnight)
                warn(reports::setPcTime(m_pcClock, report, asOf));
            warn(reports::setPcDate(m_pcClock, report));
        }
        Timedis->setText(reports::displayText(report));
    }
    if (rx.DumpFlag == 1) {
        rx.DumpFlag = 0;
        settingsReport();
    }

    m_tickBusy = false;
}

} // namespace hv::panel
