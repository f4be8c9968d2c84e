// SPDX-License-Identifier: MIT
#include "stepupdates.h"

#include "common/localtime.h"

#include <QLoggingCategory>
#include <QPointer>

#include <algorithm>

// Off unless asked for (QT_LOGGING_RULES="horavane.pcclock.debug=true"): what became of each
// due PC clock update, for checking a line's health from outside.
Q_LOGGING_CATEGORY(lcPcClock, "horavane.pcclock", QtWarningMsg)

namespace hv::intake {

namespace {

QString stepText(std::chrono::microseconds step)
{
    const double s = static_cast<double>(step.count()) / 1e6;
    return (s >= 0 ? QStringLiteral("+") : QString()) + QString::number(s, 'f', 3) +
           QStringLiteral(" s");
}

// Troubles that stay the same trouble from frame to frame whatever the date they name.
QString troubleKey(pctime::Hold hold, const QString &text)
{
    switch (hold) {
    case pctime::Hold::BeforeBuild:
        return QStringLiteral("before the build");
    case pctime::Hold::NoLocalTime:
        return QStringLiteral("no such local time");
    case pctime::Hold::Jumped:
        // One held-back time from its first frame on, however long it has been held.
        return text.section(QLatin1Char(';'), 0, 0);
    default:
        return text;
    }
}

QString withoutMnemonic(const QString &caption)
{
    return QString(caption).remove(QLatin1Char('&'));
}

// What an unanswered question means, said with it and in each reminder: nothing acts on the
// PC's clock that the question does not name. A time that is not proven is never asked about,
// so nothing takes the PC there behind the question's back either.
QString untilAnswered()
{
    return StepUpdates::tr("Until you answer, the PC's clock is left as it is.");
}

} // namespace

StepUpdates::StepUpdates(pctime::PcTimePipeline &time, pctime::PcClock &pcClock,
                         eventlog::EventLog &log, pctime::ClockReadings now, QObject *parent)
    : QObject(parent)
    , m_time(time)
    , m_pcClock(pcClock)
    , m_log(log)
    , m_now(std::move(now))
{
    m_reminder.setSingleShot(true);
    m_reminder.setInterval(std::chrono::duration_cast<std::chrono::milliseconds>(ReminderEvery));
    connect(&m_reminder, &QTimer::timeout, this, &StepUpdates::remind);
}

QString StepUpdates::timeOfDayNow() const
{
    return localText(m_now.system()).mid(11);
}

void StepUpdates::frame(bool due, bool enabled, int period,
                        std::chrono::steady_clock::time_point arrived)
{
    // chrony keeps the PC's clock: the intake fed it the frame as it came, and said what there
    // was to say; nothing is stepped.
    if (m_time.mode() == pctime::PcTimeMode::FeedChrony) {
        m_pending = false;
        return;
    }
    if (due && enabled)
        m_pending = true;
    if (m_pending) {
        if (enabled)
            update(arrived);
        else
            m_pending = false;
    }
    if (!enabled)
        return;
    // Three periods without an update, and never before the first update could have been
    // made (the fourth frame, once it is known where in the second frames come): said since
    // when, and why, without a box.
    const int quiet = std::max(3 * std::max(period, 1), FramesBeforeNotice);
    if (++m_framesWithoutUpdate >= quiet && m_notUpdated.isEmpty()) {
        m_notUpdated = notUpdatedText();
        say(m_notUpdated);
        emit noticeChanged();
    }
}

void StepUpdates::update(std::chrono::steady_clock::time_point arrived)
{
    // One step at a time: while the last is with the time service, the update stays due.
    if (m_stepping) {
        if (!m_stepping->waitSaid) {
            m_stepping->waitSaid = true;
            m_heldBecause = tr("the step of %1 asked for at %2 has had no answer yet")
                                .arg(stepText(m_stepping->step), m_stepping->since);
            qCDebug(lcPcClock) << "deferred:" << m_heldBecause;
            say(tr("PC clock update waits: %1").arg(m_heldBecause));
        }
        return;
    }
    // Read before the last step ended, the frame may show the PC as it was before it.
    if (arrived <= m_stepEnded)
        return;
    const pctime::UpdateDecision d = m_time.keeper().decide();
    // Why an update waits is logged once per reason while it stays due.
    if (d.action != pctime::UpdateAction::Wait)
        m_waitLogged = pctime::Hold::None;
    // An update the keeper would make, or refuses, is no longer the open question's.
    if (d.action == pctime::UpdateAction::Refuse)
        withdraw(d.text);
    else if (d.action == pctime::UpdateAction::Step && m_question)
        withdraw(m_time.keeper().last().jumpHeld ? pctime::jumpHeldText()
                                                 : tr("the difference it asked about is gone"));
    switch (d.action) {
    case pctime::UpdateAction::Wait:
        // The update stays due: the next frame that qualifies makes it.
        qCDebug(lcPcClock) << "deferred:" << d.text;
        if (d.hold != pctime::Hold::Jumped && d.hold != m_waitLogged)
            m_log.info(tr("PC clock update waits: %1").arg(d.text));
        m_waitLogged = d.hold;
        // A time held back is said once; its count goes on in the PC Clock window.
        if (d.hold == pctime::Hold::Jumped && m_troubles.begins(troubleKey(d.hold, d.text)))
            say(tr("PC clock: %1").arg(d.text));
        m_heldBecause = d.text;
        return;
    case pctime::UpdateAction::Refuse:
        m_pending = false;
        qCDebug(lcPcClock) << "refused:" << d.text;
        m_heldBecause = d.text;
        if (d.hold != pctime::Hold::LeftAlone)
            trouble(troubleKey(d.hold, d.text), d.text,
                    d.hold == pctime::Hold::BeforeBuild ? eventlog::Subject::ClockDate
                                                        : eventlog::Subject::PcClock);
        return;
    case pctime::UpdateAction::Ask:
        m_pending = false;
        qCDebug(lcPcClock) << "asked:" << stepText(d.step);
        // Asked in the bar; the PC is left as it is until the answer is to set it.
        if (!ask(d))
            return;
        break;
    case pctime::UpdateAction::Step:
        m_pending = false;
        break;
    }
    startStep(d);
}

bool StepUpdates::ask(const pctime::UpdateDecision &d)
{
    // The same question as long as the difference stays within what "Leave it" would hold.
    const bool same = m_question && m_question->hold == d.hold &&
                      std::chrono::abs(d.step - m_question->step) <= pctime::LeftAloneSlack;
    if (same && m_question->set) {
        // Answered "set": made now, by what this frame says, however long the answer took.
        m_question.reset();
        return true;
    }
    // What the window says meanwhile.
    const auto unanswered = [&](const QString &askedAt) {
        return tr("%1: left as it is until you answer the question asked at %2 above the status "
                  "line")
            .arg(pctime::pcAgainstClock(d.step, m_time.keeper().last().apart), askedAt);
    };
    if (same) {
        m_heldBecause = unanswered(m_question->askedAt);
        return false;
    }
    withdraw(tr("a new question takes its place"));

    const QString accept = tr("&Set the PC clock");
    const QString decline = tr("&Leave it");
    m_question = Question{
        d.hold, d.step, d.text, withoutMnemonic(accept), withoutMnemonic(decline), timeOfDayNow()};
    m_log.info(tr("Asked: %1 (%2 or %3)").arg(d.text, m_question->accept, m_question->decline));
    emit asked(d.text + QStringLiteral("\n\n") + untilAnswered(), accept, decline);
    m_reminder.start();
    m_heldBecause = unanswered(m_question->askedAt);
    say(tr("PC clock: %1").arg(m_heldBecause));
    return false;
}

void StepUpdates::answered(bool set)
{
    m_reminder.stop();
    if (!m_question || m_question->set)
        return;
    const Question q = *m_question;
    m_log.info(tr("Answered: %1").arg(set ? q.accept : q.decline));
    if (set) {
        // Made on the next frame that qualifies, by what it says then: the answer may come long
        // after the question, and only a fresh frame says where the PC stands now.
        m_question->set = true;
        m_pending = true;
        return;
    }
    m_question.reset();
    m_time.keeper().leaveAlone(q.step);
    const QString left = tr("left alone as you asked: %1")
                             .arg(pctime::pcAgainstClock(q.step, m_time.keeper().last().apart));
    say(tr("PC clock %1").arg(left));
    m_heldBecause = left;
}

void StepUpdates::withdraw(const QString &why)
{
    if (!m_question)
        return;
    const Question q = *m_question;
    m_question.reset();
    m_reminder.stop();
    // An answer to set it that is overtaken by events needs no word.
    if (!q.set) {
        m_log.info(tr("Not answered: %1 (asked at %2; %3)").arg(q.text, q.askedAt, why));
        say(tr("PC clock: the question asked at %1 no longer stands: %2").arg(q.askedAt, why));
        emit withdrawn();
    }
}

void StepUpdates::remind()
{
    if (!asking())
        return;
    ++m_question->reminders;
    // A warning: the mark shows it to whoever comes to the panel, and the log keeps it.
    emit warned(tr("PC clock: the question asked at %1 has had no answer for %n h. %2", nullptr,
                   m_question->reminders)
                    .arg(m_question->askedAt, untilAnswered()));
    m_reminder.start();
}

void StepUpdates::startStep(const pctime::UpdateDecision &d)
{
    m_stepping = StepInFlight{d.step, m_time.keeper().last(), timeOfDayNow()};
    // The clock may answer within this call or long after this object has gone.
    m_pcClock.stepBy(d.step, [self = QPointer<StepUpdates>(this)](const Status &outcome) {
        if (self)
            self->stepEnded(outcome);
    });
}

void StepUpdates::stepEnded(const Status &outcome)
{
    if (!m_stepping)
        return;
    const StepInFlight step = *m_stepping;
    m_stepping.reset();
    m_stepEnded = m_now.steady();
    if (m_closed)
        return;
    if (step.waitSaid)
        m_heldBecause.clear();
    if (!outcome.ok()) {
        // Not made, a time-out included: said once per trouble, and the next due update
        // tries again.
        qCDebug(lcPcClock) << "refused:" << outcome.description();
        m_heldBecause = outcome.description();
        trouble(outcome.description(), outcome.description(), eventlog::Subject::PcClock);
        return;
    }
    qCDebug(lcPcClock) << "stepped:" << stepText(step.step);
    made(step.step, step.frame);
}

void StepUpdates::made(std::chrono::microseconds step, const pctime::Measurement &on)
{
    // The keeper holds the clock's time of the frame last taken from now on. Frames taken while
    // the time service answered are on that line unless the clock's time jumped meanwhile;
    // then no line is held from this step, and the next update measures afresh.
    const pctime::Measurement &last = m_time.keeper().last();
    const bool sameLine = last.measured() && last.jump.has_value() == on.jump.has_value() &&
                          (!last.jump || last.jump->size == on.jump->size);
    if (sameLine)
        m_time.stepped();
    m_troubles.clear();
    m_framesWithoutUpdate = 0;
    m_heldBecause.clear();
    m_updatesSince = timeOfDayNow();
    // A step, not an offset: how far the PC's clock was moved (the offset it mends, negated).
    // It answers a warning about the PC's clock, and one about the clock's date.
    say(tr("PC clock set, stepped %1").arg(stepText(step)),
        eventlog::Subject::PcClock | eventlog::Subject::ClockDate);
    m_notUpdated.clear();
    emit noticeChanged();
}

void StepUpdates::trouble(const QString &key, const QString &text, eventlog::Subject about)
{
    // Written to the status line every time, boxed once per trouble.
    emit troubled(text, about, m_troubles.begins(key));
}

void StepUpdates::switched(bool on)
{
    // Switching on asks afresh: what was left alone is asked about again, and a trouble that
    // is still there is shown again.
    m_framesWithoutUpdate = 0;
    m_heldBecause.clear();
    m_waitLogged = pctime::Hold::None;
    m_notUpdated.clear();
    m_updatesSince = timeOfDayNow();
    if (on) {
        m_time.keeper().restart();
        m_troubles.clear();
    } else {
        withdraw(tr("\"Update PC Clock\" was switched off"));
    }
    emit noticeChanged();
}

void StepUpdates::feedsChrony(bool feeds)
{
    m_pending = false;
    if (feeds)
        withdraw(tr("chrony keeps the PC's clock now"));
}

void StepUpdates::close()
{
    withdraw(tr("the panel closed"));
    m_closed = true;
}

void StepUpdates::say(const QString &text, eventlog::Subjects answers)
{
    emit said(text, answers);
}

QString StepUpdates::notUpdatedText() const
{
    const QString why = m_heldBecause.isEmpty() ? tr("no update has come due") : m_heldBecause;
    return tr("The PC clock has not been updated since %1: %2").arg(m_updatesSince, why);
}

QString StepUpdates::stateText(bool enabled, int period) const
{
    if (!enabled)
        return tr("The panel does not set the PC's clock (\"Update PC Clock\" is off)");
    const QString every = tr("The panel steps the PC's clock every %n s", nullptr, period);
    // Since when as it was said, why as it is now: a held-back time's count runs on in it.
    if (!m_notUpdated.isEmpty())
        return every + QStringLiteral("; ") + notUpdatedText();
    return m_heldBecause.isEmpty() ? every
                                   : every + tr("; the last due update: %1").arg(m_heldBecause);
}

} // namespace hv::intake
