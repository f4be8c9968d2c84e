// SPDX-License-Identifier: MIT
#include "intake/lineintake.h"
#include "intake/stepupdates.h"

#include "fakeseriallink.h"
#include "recorders.h"
#include "recordingchronysender.h"
#include "wire.h"

#include <QDateTime>
#include <QTest>

#include <memory>

using namespace hv;
using namespace std::chrono;

namespace {

const QDateTime PcStart(QDate(2025, 3, 9), QTime(14, 7, 0), Qt::UTC);
const steady_clock::time_point T0 = steady_clock::time_point{} + hours(1);

// Step mode as the window runs it, without the window: the intake takes each frame, and the
// tick hands it to the step updates with the countdown's verdict. What they say and ask is
// written down in order; the PC clock is a recorder that moves the PC as it steps.
struct Steps
{
    std::shared_ptr<steady_clock::time_point> now = std::make_shared<steady_clock::time_point>(T0);
    std::shared_ptr<microseconds> stepped = std::make_shared<microseconds>(0);
    test::FakeSerialLink link;
    eventlog::EventLog log{eventlog::Origin::Panel};
    test::RecordingChronySender chrony;
    test::RecordingPcClock pcClock;
    pctime::ClockReadings readings;
    pctime::PcTimePipeline pipeline;
    intake::LineIntake intake;
    intake::StepUpdates steps;
    QStringList events;
    int countdown = 2;
    int period = 1;

    Steps()
        : readings(pcReadings())
        , pipeline(QDate(2000, 1, 2), chrony, readings)
        , intake(link, pipeline, log, readings)
        , steps(pipeline, pcClock, log, readings)
    {
        link.stamps = [this] { return link::ReadStamp{{*now, readings.system()}}; };
        pcClock.pcNow = readings.system;
        pcClock.onStep = [this](microseconds delta) { *stepped += delta; };
        QObject::connect(&steps, &intake::StepUpdates::said,
                         [this](const QString &text, eventlog::Subjects) { events << text; });
        QObject::connect(
            &steps, &intake::StepUpdates::troubled,
            [this](const QString &text, eventlog::Subject, bool boxed) {
                events << (boxed ? QStringLiteral("box: ") : QStringLiteral("line: ")) + text;
            });
        QObject::connect(&steps, &intake::StepUpdates::warned, [this](const QString &text) {
            events << QStringLiteral("warn: ") + text;
        });
        QObject::connect(&steps, &intake::StepUpdates::asked,
                         [this](const QString &, const QString &accept, const QString &decline) {
                             events << QStringLiteral("ask: %1 / %2").arg(accept, decline);
                         });
        QObject::connect(&steps, &intake::StepUpdates::withdrawn,
                         [this] { events << QStringLiteral("withdrawn"); });
        intake.open(1);
        steps.switched(true);
    }

    pctime::ClockReadings pcReadings()
    {
        auto n = now;
        auto s = stepped;
        const system_clock::time_point base(milliseconds(PcStart.toMSecsSinceEpoch()));
        return {[n, s, base] { return base + duration_cast<system_clock::duration>(*n - T0 + *s); },
                [n] { return *n; }};
    }

    // A frame delivered `at` seconds after the start, reading the PC's time then less `apartS`.
    void frame(int at, qint64 apartS)
    {
        *now = T0 + seconds(at);
        const QDateTime t = PcStart.addSecs(at - apartS);
        link.inject(wire::timeFrame(wire::timePayload(t.time().second(), t.date().day(),
                                                      t.date().month(), t.date().year() % 100,
                                                      t.time().hour(), t.time().minute(), 8)));
        // The tick: the countdown of the update period, then the step updates.
        const bool due = --countdown == 0;
        if (due)
            countdown = period;
        steps.frame(due, true, period, *now);
    }

    // Events "what@second": frame (the PC and the clock agree), off (the clock 2 h 17 min 23 s
    // behind the PC, as a stale PC sees it), late (the PC clock answers later), answer (it
    // answers now), refuse (steps fail from now on), set / leave (the question's answers),
    // off-switch (Update PC Clock off), remind (an hour without an answer).
    void run(const QString &script)
    {
        for (const QString &event : script.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QString what = event.section(QLatin1Char('@'), 0, 0);
            const QString range = event.section(QLatin1Char('@'), 1);
            const int from = range.section(QLatin1Char('-'), 0, 0).toInt();
            const int to = range.contains(QLatin1Char('-'))
                               ? range.section(QLatin1Char('-'), 1).toInt()
                               : from;
            for (int at = from; at <= to; ++at) {
                if (what == QLatin1String("frame"))
                    frame(at, 0);
                else if (what == QLatin1String("off"))
                    frame(at, 2 * 3600 + 17 * 60 + 23);
                else if (what == QLatin1String("late"))
                    pcClock.answersLater = true;
                else if (what == QLatin1String("answer"))
                    QVERIFY(pcClock.answer());
                else if (what == QLatin1String("refuse"))
                    pcClock.failure = QStringLiteral("Setting the PC's clock failed: refused");
                else if (what == QLatin1String("set") || what == QLatin1String("leave"))
                    steps.answered(what == QLatin1String("set"));
                else if (what == QLatin1String("switchoff"))
                    steps.switched(false);
                else if (what == QLatin1String("remind"))
                    steps.remind();
                else
                    QFAIL(qPrintable(QStringLiteral("unknown event ") + event));
            }
        }
    }
};

} // namespace

class TestStepUpdates : public QObject
{
    Q_OBJECT
private slots:
    void updates_data();
    void updates();
    void notUpdatedAfterThreePeriods();
};

void TestStepUpdates::updates_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<int>("steps");

    QTest::newRow("the PC agrees: stepped from the fourth frame, each period")
        << "frame@1-6" << QStringList(3, QStringLiteral("PC clock set, stepped +0.000 s")) << 3;
    // The next due update waits for the step still with the time service, and says so once;
    // the step after the answer is with it again.
    QTest::newRow("a step the time service has not answered holds the next back, said once")
        << "late@0 frame@1-6 answer@6 frame@7"
        << QStringList{"PC clock update waits: the step of +0.000 s asked for at 14:07:04 has "
                       "had no answer yet",
                       "PC clock set, stepped +0.000 s"}
        << 1;
    QTest::newRow("a refusal is boxed once, then written on the line")
        << "refuse@0 frame@1-5"
        << QStringList{"box: Setting the PC's clock failed: refused",
                       "line: Setting the PC's clock failed: refused"}
        << 0;
    // A stale PC: the clock's time is held until its frames prove it (said once), updates stop
    // (said once, after ten frames), then the proven step is asked about.
    const QStringList asked{
        "PC clock: the clock reads 2 h 17 min behind the PC's clock since 14:07:04; held until "
        "its own frames prove it?",
        "The PC clock has not been updated since 14:07:00: ?", "ask: &Set the PC clock / &Leave it",
        "PC clock: the PC is 2 h 17 min ahead of the clock: left as it is until you answer the "
        "question asked at 14:07:23 above the status line"};
    QTest::newRow("a stale PC: asked once proven; left alone, it stays alone")
        << "off@1-70 leave@70 off@71-80"
        << asked + QStringList{"PC clock left alone as you asked: the PC is 2 h 17 min ahead of "
                               "the clock"}
        << 0;
    QTest::newRow("a stale PC: asked once proven; set, made on the next frame")
        << "off@1-70 set@70 off@71-72"
        << asked +
               QStringList{"PC clock set, stepped -8243.000 s", "PC clock set, stepped +0.000 s"}
        << 2;
    QTest::newRow("unanswered: said again each hour, withdrawn when switched off")
        << "off@1-70 remind@70 switchoff@71"
        << asked + QStringList{"warn: PC clock: the question asked at 14:07:23 has had no answer "
                               "for 1 h. Until you answer, the PC's clock is left as it is.",
                               "PC clock: the question asked at 14:07:23 no longer stands: "
                               "\"Update PC Clock\" was switched off",
                               "withdrawn"}
        << 0;
}

void TestStepUpdates::updates()
{
    QFETCH(QString, script);
    QFETCH(QStringList, events);
    QFETCH(int, steps);
    Steps f;
    f.run(script);
    // "?" stands for a line whose words other tests check: only that it came, and where.
    QCOMPARE(f.events.size(), events.size());
    for (qsizetype i = 0; i < events.size(); ++i) {
        if (events[i] == QLatin1String("?"))
            continue;
        if (events[i].endsWith(QLatin1String("?")))
            QVERIFY2(f.events[i].startsWith(events[i].chopped(1)), qPrintable(f.events[i]));
        else
            QCOMPARE(f.events[i], events[i]);
    }
    QCOMPARE(int(f.pcClock.steps.size()), steps);
}

void TestStepUpdates::notUpdatedAfterThreePeriods()
{
    // A held-back time keeps updates from being made: after three periods (twelve frames) the
    // notice says since when and why, once, and the state text carries it.
    Steps f;
    f.period = 4;
    f.run("off@1-12");
    QVERIFY2(f.steps.notUpdated().startsWith(
                 QStringLiteral("The PC clock has not been updated since 14:07:00: ")),
             qPrintable(f.steps.notUpdated()));
    QCOMPARE(f.events.count(f.steps.notUpdated()), 1);
    QVERIFY(f.steps.stateText(true, 4).startsWith(
        QStringLiteral("The panel steps the PC's clock every 4 s; The PC clock has not been")));
    f.run("off@13-15");
    QCOMPARE(f.events.filter(QStringLiteral("has not been updated")).size(), 1);
}

int main(int argc, char **argv)
{
    qputenv("TZ", "UTC");
    QCoreApplication app(argc, argv);
    TestStepUpdates t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_stepupdates.moc"
