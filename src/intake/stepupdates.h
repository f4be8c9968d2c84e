// SPDX-License-Identifier: MIT
#pragma once

#include "eventlog/eventlog.h"
#include "eventlog/warningsstay.h"
#include "pctime/pcclock.h"
#include "pctime/pcclock_time.h"
#include "pctime/pcclockupdate.h"
#include "pctime/pctimepipeline.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <optional>

namespace hv::intake {

// The PC-clock updates of step mode, widget-free: which due update is made, waits, is refused
// or is asked about; one step at a time with the time service; one word per trouble; what an
// unanswered question means; and the notice once updates have stopped. The window only shows
// what it says and asks what it asks.
class StepUpdates : public QObject
{
    Q_OBJECT
public:
    // Frames without an update before the notice that updates have stopped, at the least.
    static constexpr int FramesBeforeNotice = 10;
    // An unanswered question is said again this often.
    static constexpr std::chrono::hours ReminderEvery{1};

    StepUpdates(pctime::PcTimePipeline &time, pctime::PcClock &pcClock, eventlog::EventLog &log,
                pctime::ClockReadings now = pctime::ClockReadings::real(),
                QObject *parent = nullptr);

    void setReadings(pctime::ClockReadings now) { m_now = std::move(now); }

    // A time frame as the window's tick takes it: `due` when the update countdown came due on
    // it, `enabled` the "Update PC Clock" box, `period` the update period in frames, `arrived`
    // the frame's last byte on the steady clock.
    void frame(bool due, bool enabled, int period, std::chrono::steady_clock::time_point arrived);
    // "Update PC Clock" was switched: on asks afresh, off withdraws the question.
    void switched(bool on);
    // chrony took over the PC's clock (or gave it back); while it keeps it, nothing is stepped.
    void feedsChrony(bool feeds);
    // The user's answer to the question asked.
    void answered(bool set);
    // The window closes: the open question goes, and a step's late outcome is not said.
    void close();

    // The hourly reminder of an unanswered question; its timer runs it, tests call it.
    void remind();
    QTimer *reminder() { return &m_reminder; }

    bool asking() const { return m_question && !m_question->set; }
    // An update came due and has not been made or refused yet.
    bool pending() const { return m_pending; }
    // Why the last due update was not made; empty when it was.
    QString heldBecause() const { return m_heldBecause; }
    // "The PC clock has not been updated since 14:07:35: ..." once three periods have gone by
    // without an update, as said then; empty while updates run.
    QString notUpdated() const { return m_notUpdated; }
    // The state in words for the PC Clock window: every how long, and what holds it back.
    QString stateText(bool enabled, int period) const;

signals:
    // A line for the status line and the log; `answers` what warning it ends.
    void said(const QString &text, hv::eventlog::Subjects answers);
    // A trouble with the PC's clock: `boxed` the first time it is met (a box), the status line
    // alone while it lasts.
    void troubled(const QString &text, hv::eventlog::Subject about, bool boxed);
    // A warning without a box: an hour without an answer.
    void warned(const QString &text);
    // A question for the bar, with its two answers (mnemonics marked with '&').
    void asked(const QString &question, const QString &accept, const QString &decline);
    // The question no longer stands: the bar goes.
    void withdrawn();
    // heldBecause() or notUpdated() changed.
    void noticeChanged();

private:
    // A step handed to the PC's clock whose outcome has not come back yet.
    struct StepInFlight
    {
        std::chrono::microseconds step{};
        pctime::Measurement frame; // the frame it was worked out on
        QString since;             // the PC's time of day when it was asked for
        bool waitSaid = false;     // a due update has said it waits for this one
    };
    // The question asked, or answered "set" and waiting for the next frame that qualifies.
    struct Question
    {
        pctime::Hold hold = pctime::Hold::None;
        std::chrono::microseconds step{};
        QString text;
        QString accept, decline; // as the buttons name them, without mnemonics
        QString askedAt;         // the PC's time of day
        int reminders = 0;       // hours gone unanswered, as said
        bool set = false;        // answered "set"
    };

    void update(std::chrono::steady_clock::time_point arrived);
    // True when the step is to be made now: answered "set" on an earlier frame.
    bool ask(const pctime::UpdateDecision &d);
    void withdraw(const QString &why);
    void startStep(const pctime::UpdateDecision &d);
    void stepEnded(const Status &outcome);
    void made(std::chrono::microseconds step, const pctime::Measurement &on);
    void trouble(const QString &key, const QString &text, eventlog::Subject about);
    void say(const QString &text, eventlog::Subjects answers = {});
    QString timeOfDayNow() const;
    QString notUpdatedText() const;

    pctime::PcTimePipeline &m_time;
    pctime::PcClock &m_pcClock;
    eventlog::EventLog &m_log;
    pctime::ClockReadings m_now;
    QTimer m_reminder;
    bool m_pending = false;        // an update came due and has not been made or refused
    int m_framesWithoutUpdate = 0; // frames taken with updates on since the last one
    QString m_updatesSince;        // the PC's time of day of the last update, or of switching on
    QString m_heldBecause;
    pctime::Hold m_waitLogged = pctime::Hold::None; // why the due update waits, as logged
    QString m_notUpdated;
    pctime::TroubleLatch m_troubles; // one box per reason the PC clock is not set
    std::optional<StepInFlight> m_stepping;
    // When the last step ended: a frame read before then may show the PC as it was before it,
    // and no update is made on it.
    std::chrono::steady_clock::time_point m_stepEnded{};
    std::optional<Question> m_question;
    bool m_closed = false;
};

} // namespace hv::intake
