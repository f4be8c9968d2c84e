// SPDX-License-Identifier: MIT
#include "intake/lineintake.h"

#include "fakeseriallink.h"
#include "recordingchronysender.h"
#include "wire.h"

#include <QDateTime>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace hv;
using namespace std::chrono;

namespace {

// The PC's clock at the start of every script: the clock's frames name the same instants, so
// the PC and the clock agree unless a script says otherwise.
const QDateTime PcStart(QDate(2025, 3, 9), QTime(14, 7, 0), Qt::UTC);
const steady_clock::time_point T0 = steady_clock::time_point{} + hours(1);

// One byte stream through the intake, as both programs drive it: a fake line, a pipeline that
// records its chrony samples, and a PC whose clocks stand still until the script moves them.
struct Intake
{
    std::shared_ptr<steady_clock::time_point> now = std::make_shared<steady_clock::time_point>(T0);
    test::FakeSerialLink link;
    eventlog::EventLog log{eventlog::Origin::Feed};
    test::RecordingChronySender sender;
    pctime::ClockReadings readings;
    pctime::PcTimePipeline pipeline;
    intake::LineIntake intake;
    QStringList verdicts;
    QStringList states;
    QStringList said;

    explicit Intake(pctime::PcTimeMode mode)
        : readings(pcReadings())
        , pipeline(QDate(2000, 1, 2), sender, readings)
        , intake(link, pipeline, log, readings)
    {
        pipeline.setMode(mode);
        log.setSystemNow(readings.system);
        link.stamps = [this] { return link::ReadStamp{{*now, readings.system()}}; };
        QObject::connect(&intake, &intake::LineIntake::timeFrame,
                         [this](const intake::TimeVerdict &v) { verdicts << code(v); });
        QObject::connect(&intake, &intake::LineIntake::statusChanged,
                         [this](const intake::ClockStatus &s) {
                             // A held-back time is told again as its count goes on: one word.
                             if (states.isEmpty() || states.last() != stateWord(s.state))
                                 states << stateWord(s.state);
                         });
        QObject::connect(
            &intake, &intake::LineIntake::said, [this](eventlog::Kind kind, const QString &text, eventlog::Subjects) {
                said << (kind == eventlog::Kind::Warning ? QStringLiteral("WARN ") : QString()) +
                            text;
            });
    }

    pctime::ClockReadings pcReadings()
    {
        auto n = now;
        const system_clock::time_point base(milliseconds(PcStart.toMSecsSinceEpoch()));
        return {[n, base] { return base + duration_cast<system_clock::duration>(*n - T0); },
                [n] { return *n; }};
    }

    static QString code(const intake::TimeVerdict &v)
    {
        QString c = !v.sound      ? QStringLiteral("damaged")
                    : v.late      ? QStringLiteral("late")
                    : v.confirmed ? QStringLiteral("confirmed")
                                  : QStringLiteral("unconfirmed");
        if (v.fed)
            c += QStringLiteral("+fed");
        return c;
    }

    // The clock's frame for `second` after the start, `shiftS` seconds off the PC's time.
    static QByteArray frame(int second, int shiftS = 0, bool damaged = false, int satellites = 8)
    {
        const QDateTime t = PcStart.addSecs(second + shiftS);
        return wire::timeFrame(wire::timePayload(
            t.time().second(), t.date().day(), t.date().month(), t.date().year() % 100,
            t.time().hour(), damaged ? 96 : t.time().minute(), satellites));
    }

    // Events "kind@second": frame (its last byte at the whole second, or "frame@7+300" 300 ms
    // after it), damaged (minute 96), sats255 (a satellite byte of 255), judge (a settings
    // report names a model that shows satellites), off32 (the clock 32 s ahead of the PC),
    // garbage, lose
    // (the line fails), gone and here (the device goes and comes back), retry (the reopen
    // timer runs), stale and quiet (the silence timers run), pick (Com2 is picked).
    void run(const QString &script)
    {
        for (const QString &event : script.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QString what = event.section(QLatin1Char('@'), 0, 0);
            const QString when = event.section(QLatin1Char('@'), 1);
            const int at = when.section(QLatin1Char('+'), 0, 0).toInt();
            *now = T0 + seconds(at) + milliseconds(when.section(QLatin1Char('+'), 1).toInt());
            if (what == QLatin1String("frame"))
                link.inject(frame(at));
            else if (what == QLatin1String("damaged"))
                link.inject(frame(at, 0, true));
            else if (what == QLatin1String("sats255"))
                link.inject(frame(at, 0, false, 255));
            else if (what == QLatin1String("judge"))
                intake.setSatellitesJudged(true);
            else if (what == QLatin1String("off32"))
                link.inject(frame(at, 32));
            else if (what == QLatin1String("garbage"))
                link.inject(wire::fromHex("FF 01 02 FE FD 00 FC 17"));
            else if (what == QLatin1String("lose"))
                link.loseLine(QStringLiteral("the device hung up"));
            else if (what == QLatin1String("gone"))
                link.unopenable = {1};
            else if (what == QLatin1String("here"))
                link.unopenable.clear();
            else if (what == QLatin1String("retry"))
                intake.session().retry();
            else if (what == QLatin1String("stale"))
                intake.stale();
            else if (what == QLatin1String("quiet"))
                intake.quiet();
            else if (what == QLatin1String("pick"))
                intake.open(2);
            else
                QFAIL(qPrintable(QStringLiteral("unknown event ") + event));
        }
    }
};

} // namespace

class TestLineIntake : public QObject
{
    Q_OBJECT
private slots:
    void verdicts_data();
    void verdicts();
    void reopenStopsWhenAnotherPortIsPicked();
    void tallyCountsTheVerdicts();
};

void TestLineIntake::verdicts_data()
{
    QTest::addColumn<bool>("feeds");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("verdicts");
    QTest::addColumn<QStringList>("states");
    QTest::addColumn<QStringList>("said");
    QTest::addColumn<int>("samples");

    QTest::newRow("a frame is vouched for by the one a second before")
        << false << "frame@1 frame@2 frame@3"
        << QStringList{"unconfirmed", "confirmed", "confirmed"}
        << QStringList{"UNCONFIRMED", "CONFIRMED"} << QStringList{} << 0;
    QTest::newRow("stray bytes are no frame")
        << false << "garbage@1 frame@1 garbage@2 frame@2" << QStringList{"unconfirmed", "confirmed"}
        << QStringList{"UNCONFIRMED", "CONFIRMED"} << QStringList{} << 0;
    QTest::newRow("a damaged frame breaks the run and is no signal")
        << false << "frame@1 frame@2 damaged@3 stale@5 damaged@6 frame@7 frame@8"
        << QStringList{"unconfirmed", "confirmed", "damaged", "damaged", "unconfirmed", "confirmed"}
        << QStringList{"UNCONFIRMED", "CONFIRMED", "NO SIGNAL", "UNCONFIRMED", "CONFIRMED"}
        << QStringList{} << 0;
    // A clock without a receiver sends any byte where the count would be.
    QTest::newRow("the satellite byte is damage only where the model shows satellites")
        << false << "sats255@1 sats255@2 judge@2 sats255@3 frame@4 frame@5"
        // Its time is sound: it is not shown, yet still vouches for the next second.
        << QStringList{"unconfirmed", "confirmed", "damaged", "confirmed", "confirmed"}
        << QStringList{"UNCONFIRMED", "CONFIRMED"} << QStringList{} << 0;
    QTest::newRow("a frame held up on its way is late")
        << false << "frame@1 frame@2 frame@3 frame@4 frame@5 frame@6 frame@7+300 frame@8"
        << QStringList{"unconfirmed", "confirmed", "confirmed", "confirmed",
                       "confirmed",   "confirmed", "late",      "confirmed"}
        << QStringList{"UNCONFIRMED", "CONFIRMED"} << QStringList{} << 0;
    // Where frames come within the second is known from the fourth: fed from then on.
    QTest::newRow("chrony is fed confirmed frames only, never a damaged one")
        << true << "frame@1 frame@2 frame@3 frame@4 damaged@5 frame@6 frame@7"
        << QStringList{"unconfirmed", "confirmed", "confirmed", "confirmed+fed", "damaged",
                       "unconfirmed", "confirmed+fed"}
        << QStringList{"UNCONFIRMED", "CONFIRMED", "UNCONFIRMED", "CONFIRMED"}
        << QStringList{"chrony: " + pctime::ChronyFeed::textFor({}, pctime::DefaultChronySocket),
                       "first sample: the PC minus the clock is +0.000000 s"}
        << 2;
    QTest::newRow("a time off the PC's is held back, not fed")
        << true << "off32@1 off32@2 off32@3 off32@4 off32@5"
        << QStringList{"unconfirmed", "confirmed", "confirmed", "confirmed", "confirmed"}
        << QStringList{"UNCONFIRMED", "CONFIRMED", "HELD BACK"}
        << QStringList{"not fed to chrony: the clock reads 32.000 s ahead of the PC's clock since "
                       "14:07:04; held until its own frames prove it: a minute of them; 0 s of at "
                       "most 24 s"}
        << 0;
    QTest::newRow("a lost line is said once and reopened when it returns")
        << false << "frame@1 frame@2 gone@3 lose@3 retry@5 retry@7 here@8 retry@9 frame@10 frame@11"
        << QStringList{"unconfirmed", "confirmed", "unconfirmed", "confirmed"}
        << QStringList{"UNCONFIRMED", "CONFIRMED",   "PORT LOST",
                       "WAITING",     "UNCONFIRMED", "CONFIRMED"}
        << QStringList{"WARN Com1 (/dev/fake1): the device hung up; trying again every 2 s",
                       "Com1 back: reopened"}
        << 0;
    QTest::newRow("silence and its return are said once each")
        << false << "frame@1 stale@4 quiet@11 quiet@12 frame@20 frame@21"
        << QStringList{"unconfirmed", "unconfirmed", "confirmed"}
        << QStringList{"UNCONFIRMED", "NO SIGNAL", "UNCONFIRMED", "CONFIRMED"}
        << QStringList{"Com1: no frames since 14:07:01 (10 s)", "Com1: frames again after 19 s"}
        << 0;
}

void TestLineIntake::verdicts()
{
    QFETCH(bool, feeds);
    QFETCH(QString, script);

    Intake f(feeds ? pctime::PcTimeMode::FeedChrony : pctime::PcTimeMode::Step);
    QVERIFY(f.intake.open(1).ok());
    QCOMPARE(f.states, QStringList{"WAITING"});
    f.states.clear();
    f.run(script);

    QTEST(f.verdicts, "verdicts");
    QTEST(f.states, "states");
    QTEST(f.said, "said");
    QTEST(int(f.sender.samples.size()), "samples");
}

void TestLineIntake::reopenStopsWhenAnotherPortIsPicked()
{
    Intake f(pctime::PcTimeMode::Step);
    QVERIFY(f.intake.open(1).ok());
    f.run("frame@1 gone@2 lose@2");
    QVERIFY(f.intake.session().reopenTimer()->isActive());
    // The user's own pick wins: Com1 coming back later changes nothing.
    f.run("pick@3 here@4 retry@5");
    QVERIFY(!f.intake.session().reopenTimer()->isActive());
    QCOMPARE(f.link.opened, (QList<int>{1, 2}));
    QCOMPARE(f.intake.session().port(), 2);
    QCOMPARE(f.intake.status().state, intake::ClockState::Waiting);
    QVERIFY(!f.said.contains(QStringLiteral("Com1 back: reopened")));
}

void TestLineIntake::tallyCountsTheVerdicts()
{
    // The minute's count is the verdicts' count, whichever program writes it.
    Intake f(pctime::PcTimeMode::Step);
    QVERIFY(f.intake.open(1).ok());
    f.run("frame@1 damaged@2 frame@3 frame@4 frame@5 frame@6 frame@7 frame@8+200");
    f.intake.tally().flush();
    QCOMPARE(f.log.entries().back().text,
             QStringLiteral("8 time frames since 14:07, 1 damaged, 1 late"));
}

int main(int argc, char **argv)
{
    // Frame times are read in the PC's zone: pinned, so the table holds anywhere.
    qputenv("TZ", "UTC");
    QCoreApplication app(argc, argv);
    TestLineIntake t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_lineintake.moc"
