// SPDX-License-Identifier: MIT
// The question about the PC's clock in the bar above the status line: asked once while it
// stands, kept while nobody answers, said again each hour, and taken away once it no longer
// applies. What each answer does is in pctime.cpp, beside the updates it changes.
#include "panel/hv7panel.h"

#include "panel/questionbar.h"
#include "pctime/clocktimeline.h"

#include <QTimer>

namespace hv::panel {

namespace {

QString withoutMnemonic(const QString &caption)
{
    return QString(caption).remove(QLatin1Char('&'));
}

// What an unanswered question means, said in the bar and in each reminder: nothing acts on
// the PC's clock that the question does not name.
QString untilAnswered(pctime::Hold hold)
{
    if (hold == pctime::Hold::Jumped)
        return Hv7Panel::tr("Until you answer, the PC's clock is left as it is, unless the "
                            "clock's new time holds for %1 min; then the PC follows it.")
            .arg(pctime::ClockTimeline::LastingTime.count() / 60);
    return Hv7Panel::tr("Until you answer, the PC's clock is left as it is.");
}

} // namespace

void Hv7Panel::connectPcQuestion()
{
    m_questionReminder = new QTimer(this);
    m_questionReminder->setSingleShot(true);
    m_questionReminder->setInterval(QuestionReminderMs);
    connect(m_questionReminder, &QTimer::timeout, this, &Hv7Panel::remindPcQuestion);
    connect(m_questionBar, &QuestionBar::answered, this, &Hv7Panel::pcQuestionAnswered);
}

bool Hv7Panel::askAboutPcClock(const pctime::UpdateDecision &d)
{
    // The same question as long as the difference stays within what "Leave it" would hold.
    const bool same = m_pcQuestion && m_pcQuestion->hold == d.hold &&
                      std::chrono::abs(d.step - m_pcQuestion->step) <= pctime::LeftAloneSlack;
    if (same && m_pcQuestion->set) {
        // Answered "set": made now, by what this frame says, however long the answer took.
        m_pcQuestion.reset();
        return true;
    }
    const bool jump = d.hold == pctime::Hold::Jumped;
    // What the window says meanwhile; a jump's count runs on in it.
    const auto unanswered = [&](const QString &askedAt) {
        const auto &held = m_time.keeper().last().jump;
        return jump && held ? tr("%1; asked at %2 above the status line, not answered yet")
                                  .arg(pctime::jumpText(*held), askedAt)
                            : tr("%1: left as it is until you answer the question asked at %2 "
                                 "above the status line")
                                  .arg(pctime::pcAgainstClock(d.step), askedAt);
    };
    if (same) {
        m_heldBecause = unanswered(m_pcQuestion->askedAt);
        return false;
    }
    withdrawPcQuestion(tr("a new question takes its place"));

    const QString accept = jump ? tr("&Set the PC clock now") : tr("&Set the PC clock");
    const QString decline = jump ? tr("&Wait until it holds") : tr("&Leave it");
    m_pcQuestion = PcQuestion{
        d.hold, d.step, d.text, withoutMnemonic(accept), withoutMnemonic(decline), timeOfDayNow()};
    m_log.info(tr("Asked: %1 (%2 or %3)").arg(d.text, m_pcQuestion->accept, m_pcQuestion->decline));
    m_questionBar->ask(d.text + QStringLiteral("\n\n") + untilAnswered(d.hold), accept, decline);
    m_questionReminder->start();
    placeQuestionBar();
    m_heldBecause = unanswered(m_pcQuestion->askedAt);
    say(tr("PC clock: %1").arg(m_heldBecause));
    return false;
}

void Hv7Panel::withdrawPcQuestion(const QString &why)
{
    if (!m_pcQuestion)
        return;
    const PcQuestion q = *m_pcQuestion;
    m_pcQuestion.reset();
    m_questionReminder->stop();
    // An answer to set it that is overtaken by events needs no word.
    if (!q.set) {
        m_log.info(tr("Not answered: %1 (asked at %2; %3)").arg(q.text, q.askedAt, why));
        say(tr("PC clock: the question asked at %1 no longer stands: %2").arg(q.askedAt, why));
    }
    if (m_questionBar->asking()) {
        m_questionBar->withdraw();
        placeQuestionBar();
    }
}

void Hv7Panel::remindPcQuestion()
{
    if (!m_pcQuestion || m_pcQuestion->set || !m_questionBar->asking())
        return;
    ++m_pcQuestion->reminders;
    // A warning: the mark shows it to whoever comes to the panel, and the log keeps it.
    sayWarning(tr("PC clock: the question asked at %1 has had no answer for %n h. %2", nullptr,
                  m_pcQuestion->reminders)
                   .arg(m_pcQuestion->askedAt, untilAnswered(m_pcQuestion->hold)));
    m_questionReminder->start();
}

int Hv7Panel::questionBarHeight(int width) const
{
    if (!m_questionBar || m_questionBar->isHidden())
        return 0;
    return m_questionBar->heightForWidth(width);
}

void Hv7Panel::placeQuestionBar()
{
    // The window grows by the bar where the screen has room, so nothing of the panel is hidden.
    fitToScreen();
}

} // namespace hv::panel
