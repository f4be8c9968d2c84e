// SPDX-License-Identifier: MIT
#include "e2efixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace hv::test {

namespace {

QList<QWidget *> reportedControls(const panel::Hv7Panel &w, int prodId)
{
    QList<QWidget *> controls{w.TimeZone,  w.DSTMode,  w.KR1Mode,  w.SMPTEDate,
                              w.SMPTEMode, w.SMPTEWin, w.ResyncEN, w.SRT};
    for (std::size_t i = 0; i < 4; ++i)
        controls << w.RlyMin[i] << w.RlySec[i];
    controls << w.OrlixMode << w.DisplayMode;
    if (prodId == 0 || prodId == 3)
        controls << w.MilliOffset << w.SecOffset;
    else if (prodId == 1)
        controls << w.SyncPol;
    return controls;
}

QString valueOf(const QWidget *control)
{
    if (const auto *list = qobject_cast<const QComboBox *>(control)) {
        const QString text = list->currentText();
        return text == QLatin1String("-") ? QStringLiteral("-(%1)").arg(list->currentIndex())
                                          : text;
    }
    if (const auto *box = qobject_cast<const QCheckBox *>(control))
        return box->isChecked() ? QStringLiteral("checked") : QStringLiteral("clear");
    if (const auto *edit = qobject_cast<const QLineEdit *>(control))
        return edit->text();
    return QStringLiteral("?");
}

QString two(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

QString hex2(int value)
{
    return QStringLiteral("0x%1").arg(value, 2, 16, QLatin1Char('0'));
}

} // namespace

PanelAndClock::PanelAndClock(int model)
    : sim(model, 7)
    , link(std::make_unique<link::SystemSerialLink>(portsDir()))
    , prefs(std::make_unique<prefs::Preferences>(
          dir.filePath(QStringLiteral("HV7PANEL/HV7PANEL.conf"))))
    , hostMs(utc(2025, 1, 15, 12, 0, 0).toMSecsSinceEpoch())
{
    sim.setHostClock([this] { return hostMs; });
    // A reader the program may not raise asks nobody: never the machine's own rtkit.
    link->setRtkitAsk(link::SystemSerialLink::RtkitAsk::Never);
    QString why;
    if (!dir.isValid())
        setUpError = QStringLiteral("no temporary folder: ") + dir.errorString();
    else if (!sim.openPty(&why) || !sim.linkPort(1, portsDir(), &why))
        setUpError = why;
    // The DST pickers start in our own folder instead of the file system's root.
    prefs->storePickers(dir.path(), prefs->drive(), -1);
}

PanelAndClock::~PanelAndClock()
{
    // The panel goes first: it holds the link, whose port holds the simulator's line.
    window.reset();
    link.reset();
}

panel::Hv7Panel &PanelAndClock::startPanel()
{
    window = std::make_unique<panel::Hv7Panel>(*link, pcClock, warnings, *prefs);
    window->startUp();
    window->stopTicking();
    return *window;
}

bool PanelAndClock::takeDump(int timeoutMs)
{
    // The panel asks again until every setting has two reports agreeing on it: each answer is
    // taken in turn.
    do {
        if (!QTest::qWaitFor([this] { return window->rx().DumpFlag == 1; }, timeoutMs))
            return false;
        window->tick();
    } while (window->reportTimer()->isActive());
    return true;
}

bool PanelAndClock::takeTimeFrame(int timeoutMs)
{
    sim.emitTimeFrameNow();
    if (!QTest::qWaitFor([this] { return window->rx().TimeFlag == 1; }, timeoutMs))
        return false;
    window->tick();
    return true;
}

bool PanelAndClock::settle(int timeoutMs)
{
    QTest::mouseClick(window->ReRead, Qt::LeftButton);
    return takeDump(timeoutMs);
}

QStringList settingsPicture(const panel::Hv7Panel &w, int prodId)
{
    QStringList picture;
    for (const QWidget *control : reportedControls(w, prodId))
        picture << control->objectName() + QLatin1Char('=') + valueOf(control);
    return picture;
}

QStringList factoryPicture(int prodId)
{
    QStringList picture{QStringLiteral("TimeZone=-5        (Eastern)"),
                        QStringLiteral("DSTMode=checked"),
                        QStringLiteral("KR1Mode=24 HOUR"),
                        QStringLiteral("SMPTEDate=FORMAT L"),
                        QStringLiteral("SMPTEMode=SMPTE DF"),
                        QStringLiteral("SMPTEWin=5 FRAMES"),
                        QStringLiteral("ResyncEN=clear"),
                        QStringLiteral("SRT=000000")};
    for (int i = 0; i < 4; ++i)
        picture << QStringLiteral("RlyMin_%1=00").arg(i) << QStringLiteral("RlySec_%1=00").arg(i);
    picture << QStringLiteral("OrlixMode=KR1") << QStringLiteral("DisplayMode=24 HOUR");
    if (prodId == 0 || prodId == 3)
        picture << QStringLiteral("MilliOffset=0") << QStringLiteral("SecOffset=0");
    else if (prodId == 1)
        picture << QStringLiteral("SyncPol=HIGH");
    return picture;
}

QStringList withEntries(QStringList picture, const QStringList &changes)
{
    for (const QString &change : changes) {
        const QString name = change.section(QLatin1Char('='), 0, 0) + QLatin1Char('=');
        bool found = false;
        for (QString &entry : picture) {
            if (entry.startsWith(name)) {
                entry = change;
                found = true;
            }
        }
        if (!found)
            picture << QStringLiteral("no such control: ") + change;
    }
    return picture;
}

void scrambleSettings(panel::Hv7Panel &w, int prodId)
{
    for (QWidget *control : reportedControls(w, prodId)) {
        if (auto *list = qobject_cast<QComboBox *>(control))
            list->setCurrentIndex(-1);
        else if (auto *box = qobject_cast<QCheckBox *>(control))
            box->setChecked(!box->isChecked());
        else if (auto *edit = qobject_cast<QLineEdit *>(control))
            edit->clear();
    }
}

QString describe(const clocksim::ClockSettings &s)
{
    QStringList relays;
    for (std::size_t i = 0; i < 4; ++i)
        relays << two(s.relayMinute[i]) + QLatin1Char(':') + two(s.relaySecond[i]);
    return QStringLiteral("zone %1, auto DST %2, SMPTE mode %3 window %4 date %5, KR1 24h %6, "
                          "resync %7 at %8, milli code %9, second code %10, polarity %11, "
                          "relays %12, time code %13, display 24h %14")
        .arg(hex2(s.zoneCode))
        .arg(int(s.autoDst))
        .arg(s.smpteMode)
        .arg(s.smpteWindow)
        .arg(s.smpteDate)
        .arg(int(s.kr1Hour24))
        .arg(int(s.resyncEnabled))
        .arg(two(s.resyncHours) + two(s.resyncMinutes) + two(s.resyncSeconds))
        .arg(s.milliCode)
        .arg(s.secondCode)
        .arg(s.syncPolarity)
        .arg(relays.join(QLatin1Char(' ')))
        .arg(s.timeCode)
        .arg(int(s.display24));
}

QString describe(const clocksim::GnssReceiver &r)
{
    return QStringLiteral("mask %1, time mode %2, date %3, saved %4, accepted %5, rejected %6")
        .arg(hex2(r.mask))
        .arg(r.timeMode)
        .arg(r.date.isValid() ? r.date.toString(Qt::ISODate) : QStringLiteral("none"))
        .arg(r.savedToFlash ? QStringLiteral("yes") : QStringLiteral("no"))
        .arg(r.accepted)
        .arg(r.rejected);
}

QString displayText(const QDateTime &local)
{
    return local.toString(QStringLiteral("MM-dd-yyyy     HH:mm:ss"));
}

QDateTime utc(int year, int month, int day, int hour, int minute, int second)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::UTC);
}

} // namespace hv::test
