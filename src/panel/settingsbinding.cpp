// SPDX-License-Identifier: MIT
// The "Master Clock Settings" controls bound to the clock's settings, both ways: what
// "SEND SETTINGS" reads from them, and what a settings dump writes into them.
#include "panel/hv7panel.h"

#include "config/settingscheck.h"
#include "config/settingsframes.h"
#include "link/commandframe.h"
#include "models/clockmodels.h"
#include "panel/attentionmark.h"
#include "panel/valuetables.h"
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

// Puts a value taken by valueOf() back.
void setValue(QWidget *control, const QVariant &value)
{
    if (auto *list = qobject_cast<QComboBox *>(control))
        list->setCurrentIndex(value.toInt());
    else if (auto *box = qobject_cast<QCheckBox *>(control))
        box->setChecked(value.toBool());
    else if (auto *edit = qobject_cast<QLineEdit *>(control))
        edit->setText(value.toString());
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

// The captions of the settings SEND SETTINGS sends for product `prodId`, the model aside.
QStringList sentCaptions(int prodId)
{
    QStringList captions;
    for (const config::ReportSetting &s : config::reportSettings(prodId))
        captions << s.caption;
    captions.removeOne(QStringLiteral("Model"));
    return captions;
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
            {control, caption, std::make_unique<AttentionMark>(control), valueOf(control), {}});
        // A value the user picks is theirs, even the one the list already showed.
        if (auto *list = qobject_cast<QComboBox *>(control)) {
            connect(list, &QComboBox::currentIndexChanged, this, &Hv7Panel::markChanges);
            connect(list, &QComboBox::activated, this, [this, list] { picked(list); });
        } else if (auto *box = qobject_cast<QCheckBox *>(control)) {
            connect(box, &QCheckBox::toggled, this, &Hv7Panel::markChanges);
            connect(box, &QCheckBox::clicked, this, [this, box] { picked(box); });
        } else if (auto *edit = qobject_cast<QLineEdit *>(control)) {
            connect(edit, &QLineEdit::textChanged, this, &Hv7Panel::markChanges);
            connect(edit, &QLineEdit::textEdited, this, [this, edit] { picked(edit); });
        }
    }
}

void Hv7Panel::picked(QWidget *control)
{
    for (SettingControl &s : m_settingControls) {
        if (s.control == control && !s.unconfirmed.isEmpty()) {
            s.unconfirmed.clear();
            markChanges();
        }
    }
}

void Hv7Panel::markChanges()
{
    // A report writing the controls is no change of the user's.
    if (m_filling)
        return;
    const QStringList changed = refreshMarks();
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

QStringList Hv7Panel::refreshMarks()
{
    QStringList changed;
    for (SettingControl &s : m_settingControls) {
        const bool differs = valueOf(s.control) != s.sent;
        // Whatever the user sets in a control the reports did not agree on is their choice.
        if (differs)
            s.unconfirmed.clear();
        if (!s.unconfirmed.isEmpty())
            s.mark->setNote(tr("Not confirmed: %1. Pick a value, or press READ DEVICE to read "
                               "it again")
                                .arg(s.unconfirmed));
        else
            s.mark->setNote(differs
                                ? tr("Changed, not sent (was %1)").arg(valueText(s.control, s.sent))
                                : QString());
        if (differs)
            changed << s.caption;
    }
    return changed;
}

void Hv7Panel::takeShownAsSent()
{
    // What the reports did not agree on stays marked until it is picked or read again.
    for (SettingControl &s : m_settingControls)
        s.sent = valueOf(s.control);
    m_changed = refreshMarks();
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

// The zone's row; a code without one gets a row of its own at the list's end, "code 13 (not in
// the list)", so that SEND SETTINGS sends the clock's own code until the user picks a zone.
void Hv7Panel::showZone(int code)
{
    const int table = static_cast<int>(zoneRows().size());
    for (int row = 0; row < table; ++row) {
        if (TimeZone->itemData(row).toInt() != code)
            continue;
        TimeZone->setCurrentIndex(row);
        while (TimeZone->count() > table)
            TimeZone->removeItem(table);
        return;
    }
    const QString text = tr("code %1 (not in the list)").arg(code);
    if (TimeZone->count() == table)
        TimeZone->addItem(text, code);
    TimeZone->setItemText(table, text);
    TimeZone->setItemData(table, code);
    TimeZone->setCurrentIndex(table);
}

// Settings -> controls, the settings every model has that the reports agreed on. A value
// without a list entry gives a box and leaves that list as it was; the others are still shown.
void Hv7Panel::showSettings(const config::RoundOutcome &o)
{
    const reports::DumpFields &f = o.agreed;
    const auto agreed = [&o](const char *caption) { return o.confirms(QLatin1String(caption)); };
    if (agreed("Auto DST"))
        DSTMode->setChecked(f.autoDst);
    if (agreed("Time Zone"))
        showZone(f.zoneCode);
    if (agreed("KR1 Hour Format"))
        warn(selectRow(KR1Mode, f.kr1Mode));
    if (agreed("SMPTE Date"))
        warn(selectRow(SMPTEDate, f.smpteDate));
    if (agreed("SMPTE Mode"))
        warn(selectRow(SMPTEMode, f.smpteMode));
    if (agreed("SMPTE Window"))
        warn(selectRow(SMPTEWin, f.smpteWindow));
    if (agreed("Resync SMPTE"))
        ResyncEN->setChecked(f.resyncEnable);
    if (agreed("Resync SMPTE At"))
        SRT->setText(f.resyncTime);
    for (std::size_t i = 0; i < 4; ++i) {
        if (o.confirms(QStringLiteral("Relay %1 second").arg(i + 1)))
            warn(selectRow(RlySec[i], f.relaySec[i]));
        if (o.confirms(QStringLiteral("Relay %1 minute").arg(i + 1)))
            warn(selectRow(RlyMin[i], f.relayMin[i]));
    }
    if (agreed("Orlix Time Code"))
        warn(selectRow(OrlixMode, f.timeCode));
    if (agreed("Display Format"))
        warn(selectRow(DisplayMode, f.displayFormat));
}

// The controls only some models have, as the model table says, with the model's settings the
// reports agreed on.
void Hv7Panel::adaptToModel(const config::RoundOutcome &o)
{
    const reports::DumpFields &f = o.agreed;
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
        if (o.confirms(QStringLiteral("Millisecond Offset")) && f.milliCode > 0 &&
            f.milliCode < 100)
            MilliOffset->setCurrentIndex(f.milliCode - 1);
        if (o.confirms(QStringLiteral("Second Offset")) && f.secondCode < 21)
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
        if (o.confirms(QStringLiteral("Sync Polarity")))
            warn(selectRow(SyncPol, f.syncPolarity));
        break;
    case models::Extras::None:
        break;
    }

    Frame5->setVisible(model.gnss);
    SatNum->setVisible(model.gnss);
    Label22->setVisible(model.gnss);
}

QStringList Hv7Panel::showOutcome(const config::RoundOutcome &o)
{
    // What the user changed after the round's first report stays, where the clock holds what
    // the control showed then.
    std::vector<QVariant> before;
    for (const SettingControl &s : m_settingControls)
        before.push_back(valueOf(s.control));

    QStringList failures;
    m_collecting = &failures;
    m_filling = true;
    if (o.modelAgreed) {
        m_model = o.agreed.prodId;
        ProdID = static_cast<std::int16_t>(o.agreed.prodId);
        m_caption = models::modelCaption(ProdID);
        showTitle();
        m_intake.setSatellitesJudged(models::satellitesJudged(m_model));
    }
    showSettings(o);
    if (o.modelAgreed)
        adaptToModel(o);

    const QStringList voted = sentCaptions(o.modelAgreed ? o.agreed.prodId : -1);
    for (std::size_t i = 0; i < m_settingControls.size(); ++i) {
        SettingControl &s = m_settingControls[i];
        s.unconfirmed.clear();
        for (const config::RoundOutcome::Unconfirmed &u : o.unconfirmed) {
            if (u.caption == s.caption)
                s.unconfirmed = u.text();
        }
        if (!voted.contains(s.caption) || !s.unconfirmed.isEmpty())
            continue;
        s.sent = valueOf(s.control);
        const bool changedSinceFirst = i < m_roundFirst.size() && before[i] != m_roundFirst[i];
        if (changedSinceFirst && s.sent == m_roundFirst[i])
            setValue(s.control, before[i]);
    }
    m_filling = false;
    m_collecting = nullptr;
    m_modelUnconfirmed.clear();
    for (const config::RoundOutcome::Unconfirmed &u : o.unconfirmed) {
        if (u.caption == QLatin1String("Model"))
            m_modelUnconfirmed = u.text();
    }
    // Said by the round's own line; later changes are said as they come.
    m_changed = refreshMarks();
    return failures;
}

void Hv7Panel::settingsReport()
{
    const reports::DumpFields f = reports::decodeDump(rx().DumpData);
    m_reportWait->stop();
    switch (m_confirmation.take(f)) {
    case config::SettingsConfirmation::Step::First:
        // Nothing is shown until two reports agree on it.
        m_roundFirst.clear();
        for (const SettingControl &s : m_settingControls)
            m_roundFirst.push_back(valueOf(s.control));
        askAgain(tr("Settings report received from Com%1; asking the clock again to confirm it")
                     .arg(CommNum));
        return;
    case config::SettingsConfirmation::Step::Differs:
        askAgain(m_confirmation.differences().isEmpty()
                     ? tr("Not every setting has two reports agreeing yet: asking the clock again")
                     : tr("%1: line noise? Asking the clock again")
                           .arg(differencesText(m_confirmation.differences())));
        return;
    case config::SettingsConfirmation::Step::Agrees:
    case config::SettingsConfirmation::Step::Abandoned:
        roundEnded(QString());
        return;
    }
}

void Hv7Panel::askAgain(const QString &said)
{
    if (!writeFrames({link::readDeviceFrame()})) {
        m_confirmation.abandon();
        roundEnded(tr("the clock could not be asked again"));
        return;
    }
    say(said);
    m_reportWait->start();
}

void Hv7Panel::roundEnded(const QString &why)
{
    const config::RoundOutcome &o = *m_confirmation.outcome();
    // What the clock holds is compared with what was sent before the controls show it.
    if (m_sent)
        checkSentSettings(o, why);
    else
        say(outcomeText(o, why));
    const QStringList failures = showOutcome(o);
    if (o.confirms(QStringLiteral("Time Zone")))
        m_time.keeper().setClockZone(o.agreed.zoneCode);
    settingsReportWarnings(failures);
}

QString Hv7Panel::outcomeText(const config::RoundOutcome &o, const QString &why) const
{
    const QString after = why.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(why);
    const QString model = o.modelAgreed ? modelName(o.agreed.prodId) : tr("model not confirmed");
    if (o.confirmed == 0)
        return tr("The clock's settings could not be confirmed%1: the controls keep what they "
                  "held\nPress READ DEVICE to read them again.")
            .arg(after);
    if (o.unconfirmed.isEmpty())
        return tr("Settings read from the clock (%1): all %2 confirmed").arg(model).arg(o.settings);
    QStringList texts;
    for (const config::RoundOutcome::Unconfirmed &u : o.unconfirmed)
        texts << u.text();
    const int notConfirmed = int(o.unconfirmed.size());
    return tr("Settings read from the clock (%1): %2 confirmed, %3 not: %4%5\n%6")
        .arg(model)
        .arg(o.confirmed)
        .arg(notConfirmed)
        .arg(texts.join(QStringLiteral("; ")), after,
             notConfirmed == 1
                 ? tr("Pick a value for it, or press READ DEVICE to read it again.")
                 : tr("Pick a value for each, or press READ DEVICE to read them again."));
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
    // A value that is neither the clock's agreed one nor the user's choice goes nowhere: a
    // damaged report must not set the house clock.
    QStringList unconfirmed;
    QStringList captions;
    if (!m_modelUnconfirmed.isEmpty()) {
        unconfirmed << m_modelUnconfirmed;
        captions << QStringLiteral("Model");
    }
    const QStringList sent = sentCaptions(ProdID);
    for (const SettingControl &s : m_settingControls) {
        if (!s.unconfirmed.isEmpty() && sent.contains(s.caption)) {
            unconfirmed << s.unconfirmed;
            captions << s.caption;
        }
    }
    if (!unconfirmed.isEmpty()) {
        // A few are named with what was read; many by their captions, their marks telling the
        // rest.
        const QString named = unconfirmed.size() <= 4
                                  ? unconfirmed.join(QStringLiteral("; "))
                                  : tr("%1 settings (%2); each one's mark says what was read")
                                        .arg(captions.size())
                                        .arg(captions.join(QStringLiteral(", ")));
        m_warnings.warn(tr("Nothing was sent: the clock's reports did not agree on %1.\n%2")
                            .arg(named, m_modelUnconfirmed.isEmpty()
                                            ? tr("Pick a value for each, or press READ DEVICE "
                                                 "to read them again.")
                                            : tr("Press READ DEVICE to read the clock's "
                                                 "settings again.")));
        return;
    }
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

void Hv7Panel::awaitReport(const QString &sent, eventlog::Subjects answers)
{
    m_confirmation.restart();
    takeShownAsSent();
    say(sent, answers);
    m_reportWait->start();
}

void Hv7Panel::reportOverdue()
{
    m_reportWait->stop();
    if (m_confirmation.running()) {
        m_confirmation.abandon();
        roundEnded(tr("no answer from Com%1 within %2 s when asked again")
                       .arg(CommNum)
                       .arg(ReportWaitMs / 1000));
        return;
    }
    m_sent.reset();
    say(tr("The clock did not answer: no settings report from Com%1 within %2 s\nCheck the "
           "cable and the port, then press READ DEVICE.")
            .arg(CommNum)
            .arg(ReportWaitMs / 1000));
}

void Hv7Panel::checkSentSettings(const config::RoundOutcome &o, const QString &why)
{
    const SentSettings sent = *m_sent;
    m_sent.reset();
    // A setting the reports did not agree on cannot be checked against them.
    const QStringList unchecked = o.unconfirmedCaptions();
    const config::SettingsCheck check =
        config::checkSettings(sent.settings, sent.prodId, o.agreed, unchecked);
    QString notChecked;
    if (!o.unconfirmed.isEmpty()) {
        QStringList texts;
        for (const config::RoundOutcome::Unconfirmed &u : o.unconfirmed)
            texts << u.text();
        notChecked = tr("; not checked, as the clock's reports did not agree: %1%2")
                         .arg(texts.join(QStringLiteral("; ")),
                              why.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(why));
    }
    if (check.confirmed()) {
        say(o.unconfirmed.isEmpty()
                ? tr("The clock confirms all %1 settings").arg(check.compared)
                : tr("The clock confirms the %1 settings its reports agreed on%2")
                      .arg(check.compared)
                      .arg(notChecked));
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
    say(tr("The clock reports %1 of the %2 settings sent differently: %3%4")
            .arg(check.differences.size())
            .arg(check.compared)
            .arg(check.differences.join(QStringLiteral("; ")), notChecked));
}

} // namespace hv::panel
