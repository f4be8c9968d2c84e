// SPDX-License-Identifier: MIT
// The "Master Clock Settings" controls bound to the clock's settings, both ways: what
// "SEND SETTINGS" reads from them, and what a settings dump writes into them.
#include "panel/hv7panel.h"

#include "config/settingscheck.h"
#include "config/settingsframes.h"
#include "link/commandframe.h"
#include "models/clockmodels.h"
#include "panel/attentionmark.h"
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

// A settings control's value, to tell whether it changed.
QVariant valueOf(const QWidget *control)
{
    if (const auto *list = qobject_cast<const QComboBox *>(control))
        return list->currentIndex();
    if (const auto *box = qobject_cast<const QCheckBox *>(control))
        return box->isChecked();
    if (const auto *edit = qobject_cast<const QLineEdit *>(control))
        return edit->text();
    return {};
}

// That value as the control shows it.
QString valueText(const QWidget *control, const QVariant &value)
{
    if (const auto *list = qobject_cast<const QComboBox *>(control)) {
        const int row = value.toInt();
        return row < 0 ? QObject::tr("no value") : list->itemText(row).simplified();
    }
    if (qobject_cast<const QCheckBox *>(control))
        return value.toBool() ? QObject::tr("on") : QObject::tr("off");
    const QString text = value.toString();
    return text.isEmpty() ? QObject::tr("empty") : text;
}

// "Time Zone: -6, then -5; Second Offset: 0, then +3".
QString differencesText(const QList<config::ReadDifference> &differences)
{
    QStringList parts;
    for (const config::ReadDifference &d : differences)
        parts << QObject::tr("%1: %2, then %3").arg(d.caption, d.first, d.second);
    return parts.join(QStringLiteral("; "));
}

} // namespace

void Hv7Panel::connectSettings()
{
    connect(SendButton, &QPushButton::clicked, this, &Hv7Panel::sendSettings);

    m_reportWait = new QTimer(this);
    m_reportWait->setSingleShot(true);
    m_reportWait->setInterval(ReportWaitMs);
    connect(m_reportWait, &QTimer::timeout, this, &Hv7Panel::reportOverdue);
    connectChangeMarks();
}

void Hv7Panel::connectChangeMarks()
{
    // In the order SEND SETTINGS sends them, captions as the settings check names them.
    std::vector<std::pair<QWidget *, QString>> settings{
        {TimeZone, QStringLiteral("Time Zone")},
        {DSTMode, QStringLiteral("Auto DST")},
        {OrlixMode, QStringLiteral("Orlix Time Code")},
        {KR1Mode, QStringLiteral("KR1 Hour Format")},
        {DisplayMode, QStringLiteral("Display Format")},
        {SMPTEMode, QStringLiteral("SMPTE Mode")},
        {SMPTEDate, QStringLiteral("SMPTE Date")},
        {SMPTEWin, QStringLiteral("SMPTE Window")},
        {ResyncEN, QStringLiteral("Resync SMPTE")},
        {SRT, QStringLiteral("Resync SMPTE At")},
        {SecOffset, QStringLiteral("Second Offset")},
        {MilliOffset, QStringLiteral("Millisecond Offset")},
        {SyncPol, QStringLiteral("Sync Polarity")}};
    for (std::size_t i = 0; i < 4; ++i) {
        settings.emplace_back(RlyMin[i], QStringLiteral("Relay %1 minute").arg(i + 1));
        settings.emplace_back(RlySec[i], QStringLiteral("Relay %1 second").arg(i + 1));
    }
    for (auto &[control, caption] : settings) {
        m_settingControls.push_back(
            {control, caption, std::make_unique<AttentionMark>(control), valueOf(control)});
        if (auto *list = qobject_cast<QComboBox *>(control))
            connect(list, &QComboBox::currentIndexChanged, this, &Hv7Panel::markChanges);
        else if (auto *box = qobject_cast<QCheckBox *>(control))
            connect(box, &QCheckBox::toggled, this, &Hv7Panel::markChanges);
        else if (auto *edit = qobject_cast<QLineEdit *>(control))
            connect(edit, &QLineEdit::textChanged, this, &Hv7Panel::markChanges);
    }
}

void Hv7Panel::markChanges()
{
    // A report writing the controls is no change of the user's.
    if (m_filling)
        return;
    QStringList changed;
    for (SettingControl &s : m_settingControls) {
        const bool differs = valueOf(s.control) != s.sent;
        s.mark->setNote(differs ? tr("Changed, not sent (was %1)").arg(valueText(s.control, s.sent))
                                : QString());
        if (differs)
            changed << s.caption;
    }
    if (changed == m_changed)
        return;
    const bool had = !m_changed.isEmpty();
    m_changed = changed;
    if (!changed.isEmpty())
        say((changed.size() == 1 ? tr("1 setting changed, not sent: %1")
                                 : tr("%1 settings changed, not sent: %2").arg(changed.size()))
                .arg(changed.join(QStringLiteral(", "))));
    else if (had)
        say(tr("No setting changed: the controls show the settings last read or sent"));
}

void Hv7Panel::takeShownAsSent()
{
    for (SettingControl &s : m_settingControls) {
        s.sent = valueOf(s.control);
        s.mark->setNote(QString());
    }
    m_changed.clear();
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

void Hv7Panel::showReport(const reports::DumpFields &f)
{
    ProdID = static_cast<std::int16_t>(f.prodId);
    m_caption = models::modelCaption(ProdID);
    showTitle();
    QStringList failures;
    m_collecting = &failures;
    m_filling = true;
    showSettings(f);
    adaptToModel(f);
    m_filling = false;
    m_collecting = nullptr;
    m_shownReport = f;
    m_shownFailures = failures;
    takeShownAsSent();
}

void Hv7Panel::settingsReport()
{
    const reports::DumpFields f = reports::decodeDump(rx().DumpData);
    m_reportWait->stop();
    switch (m_confirmation.take(f)) {
    case config::SettingsConfirmation::Step::First:
        // Shown at once, as before; named and trusted only once the next report reads the same.
        m_unconfirmed = tr("no second report has come yet");
        showReport(f);
        askAgain(tr("Settings report received from Com%1; asking the clock again to confirm it")
                     .arg(CommNum));
        return;
    case config::SettingsConfirmation::Step::Differs:
        askAgain(tr("%1: line noise? Asking the clock again")
                     .arg(differencesText(m_confirmation.differences())));
        return;
    case config::SettingsConfirmation::Step::Agrees:
        reportConfirmed(f);
        return;
    case config::SettingsConfirmation::Step::Abandoned:
        reportUnconfirmed(QString());
        return;
    }
}

void Hv7Panel::askAgain(const QString &said)
{
    if (!writeFrames({link::readDeviceFrame()})) {
        m_confirmation.abandon();
        reportUnconfirmed(tr("the clock could not be asked again"));
        return;
    }
    say(said);
    m_reportWait->start();
}

void Hv7Panel::reportConfirmed(const reports::DumpFields &f)
{
    m_unconfirmed.clear();
    // What the clock holds is compared with what was sent before the controls show it.
    if (m_sent)
        checkSentSettings(f);
    else
        say(tr("Settings read from the clock (%1), confirmed by a second report")
                .arg(modelName(f.prodId)));
    // The controls take the values two reports agreed on; when those are the ones shown, a
    // change the user made meanwhile stays.
    if (!m_shownReport || !config::reportDifferences(*m_shownReport, f).isEmpty())
        showReport(f);
    m_time.keeper().setClockZone(f.zoneCode);
    settingsReportWarnings(m_shownFailures);
}

void Hv7Panel::reportUnconfirmed(const QString &why)
{
    const QStringList disagreements = m_confirmation.disagreements();
    m_unconfirmed = disagreements.isEmpty() ? why : disagreements.join(QStringLiteral("; "));
    if (m_sent) {
        m_sent.reset();
        say(tr("The clock's settings after SEND SETTINGS could not be confirmed (%1), so they "
               "were not checked; press READ DEVICE to read them again")
                .arg(m_unconfirmed));
        return;
    }
    say(tr("The clock's settings could not be confirmed (%1): the controls show its first "
           "report, and SEND SETTINGS asks before sending them; press READ DEVICE to read them "
           "again")
            .arg(m_unconfirmed));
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
    // Unconfirmed values could be a damaged report's: the user says whether they go out.
    if (!m_unconfirmed.isEmpty() &&
        !m_warnings.ask(tr("The clock's settings could not be confirmed (%1). Send what is shown?")
                            .arg(m_unconfirmed),
                        tr("Send"), tr("Cancel"))) {
        say(tr("Settings not sent: the clock's settings are not confirmed; press READ DEVICE to "
               "read them again"));
        return;
    }
    if (!writeFrames(plan.writes))
        return;
    // What is shown now is what the user chose to send.
    m_unconfirmed.clear();
    // The writes end with the read-device request: the clock's answer is compared with this.
    m_sent = SentSettings{shown, ProdID};
    awaitReport(tr("Settings sent to Com%1 (%2 frames); waiting for the clock's report")
                    .arg(CommNum)
                    .arg(plan.writes.size()));
}

void Hv7Panel::awaitReport(const QString &sent)
{
    m_confirmation.restart();
    takeShownAsSent();
    say(sent);
    m_reportWait->start();
}

void Hv7Panel::reportOverdue()
{
    m_reportWait->stop();
    if (m_confirmation.running()) {
        m_confirmation.abandon();
        reportUnconfirmed(tr("no answer from Com%1 within %2 s when asked again")
                              .arg(CommNum)
                              .arg(ReportWaitMs / 1000));
        return;
    }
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
