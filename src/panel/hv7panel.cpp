// SPDX-License-Identifier: MIT
#include "panel/hv7panel.h"

#include "panel/warnings.h"
#include "reports/chronysocket.h"

#include "common/buildinfo.h"

#include <QComboBox>
#include <QLabel>

namespace hv::panel {

Hv7Panel::Hv7Panel(link::SerialLink &link, reports::PcClock &pcClock, Warnings &warnings,
                   Preferences &preferences, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint)
    , m_link(link)
    , m_pcClock(pcClock)
    , m_warnings(warnings)
    , m_prefs(preferences)
    , m_chronySocket(std::make_unique<reports::ChronySocketSender>())
    , m_time(build::date(), *m_chronySocket)
{
    buildControls();
    connectOptions();
    connectReceiving();
    connectSettings();
    connectSenders();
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

void Hv7Panel::setClockReadings(reports::ClockReadings now)
{
    m_readings = now;
    m_time.setReadings(std::move(now));
}

QString Hv7Panel::timeOfDayNow() const
{
    return reports::localText(m_readings.system()).mid(11);
}

void Hv7Panel::say(const QString &text)
{
    StatusLine->setText(timeOfDayNow() + QLatin1Char(' ') + text);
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
