// SPDX-License-Identifier: MIT
// The "Master Clock Settings" controls bound to the clock's settings, both ways: what
// "SEND SETTINGS" reads from them, and what a settings dump writes into them.
#include "panel/hv7panel.h"

#include "config/settingscheck.h"
#include "config/settingsframes.h"
#include "models/clockmodels.h"
#include "panel/warnings.h"
#include "reports/dumpdecode.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace hv::panel {

namespace {

QString modelName(int productCode)
{
    const char *name = models::clockModel(productCode).name;
    return *name ? QLatin1String(name) : QObject::tr("product code %1").arg(productCode);
}

} // namespace

void Hv7Panel::connectSettings()
{
    connect(SendButton, &QPushButton::clicked, this, &Hv7Panel::sendSettings);

    m_reportWait = new QTimer(this);
    m_reportWait->setSingleShot(true);
    m_reportWait->setInterval(ReportWaitMs);
    connect(m_reportWait, &QTimer::timeout, this, &Hv7Panel::reportOverdue);
}

// Controls -> settings, for sending.
config::PanelSettings Hv7Panel::settingsShown() const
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
    return s;
}

// Settings -> controls, from a dump. A value without a list entry gives a box and leaves that
// list as it was; the other fields are still shown.
void Hv7Panel::showSettings(const reports::DumpFields &f)
{
    DSTMode->setChecked(f.autoDst);
    // The first entry carrying the zone code; without one the list stays on its last entry.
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
}

// The controls only some models have, as the model table says.
void Hv7Panel::adaptToModel(const reports::DumpFields &f)
{
    const models::ClockModel &model = models::clockModel(ProdID);
    const std::initializer_list<QPushButton *> steps{Adv5, Ret5, AdvHour, RetHour};
    const std::initializer_list<QWidget *> offsets{Label1, Label8, MilliOffset, SecOffset};

    switch (model.extras) {
    case models::Extras::Offsets:
        Label20->hide();
        SyncPol->setEnabled(false);
        SyncPol->hide();
        for (QPushButton *b : steps)
            b->setEnabled(false);
        for (QPushButton *b : steps)
            b->hide();
        for (QWidget *w : offsets)
            w->show();
        // Codes outside the lists leave them as they were.
        if (f.milliCode > 0 && f.milliCode < 100)
            MilliOffset->setCurrentIndex(f.milliCode - 1);
        if (f.secondCode < 21)
            SecOffset->setCurrentIndex(f.secondCode);
        break;
    case models::Extras::StepsAndPolarity:
        for (QWidget *w : offsets)
            w->hide();
        for (QPushButton *b : steps)
            b->setEnabled(true);
        for (QPushButton *b : steps)
            b->show();
        Label20->show();
        SyncPol->setEnabled(true);
        SyncPol->show();
        warn(selectRow(SyncPol, f.syncPolarity));
        break;
    case models::Extras::None:
        break;
    }

    Frame5->setVisible(model.gnss);
    SatNum->setVisible(model.gnss);
    Label22->setVisible(model.gnss);
}

void Hv7Panel::settingsReport()
{
    const reports::DumpFields f = reports::decodeDump(rx.DumpData);
    m_reportWait->stop();
    // What the clock holds is compared with what was sent before the controls show it.
    if (m_sent)
        checkSentSettings(f);
    else
        say(tr("Settings read from the clock (%1)").arg(modelName(f.prodId)));
    ProdID = static_cast<std::int16_t>(f.prodId);
    setWindowTitle(models::modelCaption(ProdID));
    QStringList failures;
    m_collecting = &failures;
    showSettings(f);
    adaptToModel(f);
    m_collecting = nullptr;
    m_time.keeper().setClockZone(f.zoneCode);
    settingsReportWarnings(failures);
}

void Hv7Panel::settingsReportWarnings(const QStringList &texts)
{
    // A clock that sends the same faulty report again and again gets its boxes once; a
    // report without fault, or with another, makes the next one news.
    if (texts.isEmpty()) {
        m_reportTroubles.clear();
        return;
    }
    if (!m_reportTroubles.begins(texts.join(QLatin1Char('\n'))))
        return;
    for (const QString &text : texts)
        m_warnings.warn(text);
}

void Hv7Panel::sendSettings()
{
    const config::PanelSettings shown = settingsShown();
    const config::SettingsPlan plan = config::settingsWrites(shown, ProdID);
    if (!plan.refusal.isEmpty()) {
        m_warnings.warn(plan.refusal);
        return;
    }
    if (!writeFrames(plan.writes))
        return;
    // The writes end with the read-device request: the clock's answer is compared with this.
    m_sent = SentSettings{shown, ProdID};
    awaitReport(tr("Settings sent to Com%1 (%2 frames); waiting for the clock's report")
                    .arg(CommNum)
                    .arg(plan.writes.size()));
}

void Hv7Panel::awaitReport(const QString &sent)
{
    say(sent);
    m_reportWait->start();
}

void Hv7Panel::reportOverdue()
{
    m_reportWait->stop();
    m_sent.reset();
    say(tr("The clock did not answer: no settings report from Com%1 within %2 s; check the "
           "cable and the port, then READ DEVICE")
            .arg(CommNum)
            .arg(ReportWaitMs / 1000));
}

void Hv7Panel::checkSentSettings(const reports::DumpFields &f)
{
    const SentSettings sent = *m_sent;
    m_sent.reset();
    const config::SettingsCheck check = config::checkSettings(sent.settings, sent.prodId, f);
    if (check.confirmed()) {
        say(tr("The clock confirms all %1 settings").arg(check.compared));
        return;
    }
    // One box for the whole report; the controls then show what the clock holds.
    m_warnings.warn(
        tr("The clock reports %1 of the %2 settings sent differently:\n%3\nThe controls "
           "now show the clock's values. Set those you need again and press SEND "
           "SETTINGS; a setting the clock keeps refusing may be one its model "
           "lacks.")
            .arg(check.differences.size())
            .arg(check.compared)
            .arg(check.differences.join(QLatin1Char('\n'))));
    say(tr("The clock reports %1 of the %2 settings sent differently: %3")
            .arg(check.differences.size())
            .arg(check.compared)
            .arg(check.differences.join(QStringLiteral("; "))));
}

} // namespace hv::panel
