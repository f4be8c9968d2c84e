// SPDX-License-Identifier: MIT
// The question about the PC's clock in the bar above the status line: asked once while it
// stands, kept while nobody answers, said again each hour, and taken away once it no longer
// applies. What each answer does is in pctime.cpp, beside the updates it changes.
#include "panel/hv7panel.h"

#include "panel/questionbar.h"

#include <QTimer>

namespace hv::panel {

namespace {

QString withoutMnemonic(const QString &caption)
{
    return QString(caption).remove(QLatin1Char('&'));
}

// What an unanswered question means, said in the bar and in each reminder: nothing acts on
// the PC's clock that the question does not name. A time that is not proven is never asked
// about, so nothing takes the PC there behind the question's back either.
QString untilAnswered()
{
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
    // What the window says meanwhile.
    const auto unanswered = [&](const QString &askedAt) {
        return tr("%1: left as it is until you answer the question asked at %2 above the status "
                  "line")
            .arg(pctime::pcAgainstClock(d.step, m_time.keeper().last().apart), askedAt);
    };
    if (same) {
        m_heldBecause = unanswered(m_pcQuestion->askedAt);
        return false;
    }
    withdrawPcQuestion(tr("a new question takes its place"));

    const QString accept = tr("&Set the PC clock");
    const QString decline = tr("&Leave it");
    m_pcQuestion = PcQuestion{
        d.hold, d.step, d.text, withoutMnemonic(accept), withoutMnemonic(decline), timeOfDayNow()};
    m_log.info(tr("Asked: %1 (%2 or %3)").arg(d.text, m_pcQuestion->accept, m_pcQuestion->decline));
    m_questionBar->ask(d.text + QStringLiteral("\n\n") + untilAnswered(), accept, decline);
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
                   .arg(m_pcQuestion->askedAt, untilAnswered()));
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
