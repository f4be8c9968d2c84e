// SPDX-License-Identifier: MIT
#include "reports/framesilence.h"

#include <QDateTime>
#include <QTest>

#include <cstdlib>
#include <ctime>

using hv::reports::FrameSilence;

// When a clock that goes quiet is said, and when its return is: once each.
class TestFrameSilence : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void saidOnceEach_data();
    void saidOnceEach();
};

// Qt Test calls this once before the first row. tzset() makes the C library read the changed TZ;
// with another zone the times in the expected lines would be shifted.
void TestFrameSilence::initTestCase()
{
    // The lines name the PC's time of day; the rows are written in UTC.
    qputenv("TZ", "UTC");
    ::tzset();
}

void TestFrameSilence::saidOnceEach_data()
{
    // A script of events at seconds after 14:07:00 (tenths allowed): "open3@0" opens Com3,
    // "close@4", "frame@1", "check@11" (its words, if any, are kept), "due@5" (how long until
    // check() would speak, in ms, or "none").
    QTest::addColumn<QString>("script");
    // Holds the answers in the order they were given, the "due" answers included. An event that
    // answers with nothing leaves no entry.
    QTest::addColumn<QStringList>("said");

    // The check at 15.9 comes 9.9 s after the frame at 6, just short of the limit, so it stays
    // quiet.
    QTest::newRow("frames every second: nothing")
        << "open1@0 frame@1 due@1 check@5 frame@6 check@15.9" << QStringList{"due 10000"};
    // The limit is inclusive: 17.9 is 9.9 s after the frame and says nothing, 18 is exactly 10 s
    // and speaks. Once it is said, later checks are quiet and there is no next due time.
    QTest::newRow("quiet for 10 s after a frame, once")
        << "open1@0 frame@8 check@17.9 check@18 check@19 check@40 due@41"
        << QStringList{"Com1: no frames since 14:07:08 (10 s)", "due none"};
    // 31.5 minus 8 is 23.5 s, given as 23: the duration is cut to whole seconds, not rounded.
    QTest::newRow("a late check gives the time it has been")
        << "open1@0 frame@8 check@31.5" << QStringList{"Com1: no frames since 14:07:08 (23 s)"};
    // The return counts from the last frame before the silence, 34 minus 8. The frame at 35
    // restarts the wait, so 44 is too early and 45 speaks.
    QTest::newRow("frames again, then a new silence is news")
        << "open1@0 frame@8 check@18 frame@34 frame@35 check@44 check@45"
        << QStringList{"Com1: no frames since 14:07:08 (10 s)", "Com1: frames again after 26 s",
                       "Com1: no frames since 14:07:35 (10 s)"};
    QTest::newRow("a return without a said silence is no news")
        << "open1@0 frame@1 frame@9.5 check@10" << QStringList{};
    QTest::newRow("a port that never spoke")
        << "open2@0 check@9 check@10 frame@75"
        << QStringList{"Com2: no frames since it opened at 14:07:00 (10 s)",
                       "Com2: first frames 75 s after it opened"};
    // Two starting points are in play: the wait runs from the reopening at 40, so it ends at 50,
    // while the words count from the last frame at 1, hence 49 s.
    QTest::newRow("closed: not counted; reopened: a full while again")
        << "open1@0 frame@1 close@2 check@30 due@30 open1@40 check@49 check@50"
        << QStringList{"due none", "Com1: no frames since 14:07:01 (49 s)"};
    // Reopening the same port keeps the silence marked as said, so the check at 40 is quiet even
    // though 20 s have passed since the reopening.
    QTest::newRow("a loss does not repeat a said silence; the return ends it")
        << "open1@0 frame@1 check@11 close@12 open1@20 check@40 frame@41"
        << QStringList{"Com1: no frames since 14:07:01 (10 s)", "Com1: frames again after 40 s"};
    // A different port number drops what was known of Com1: its return is not announced, and Com4
    // gets its own wait from 13 to 23.
    QTest::newRow("another port starts afresh")
        << "open1@0 frame@1 check@11 close@12 open4@13 check@22 check@23 frame@24"
        << QStringList{"Com1: no frames since 14:07:01 (10 s)",
                       "Com4: no frames since it opened at 14:07:13 (10 s)",
                       "Com4: first frames 11 s after it opened"};
}

void TestFrameSilence::saidOnceEach()
{
    QFETCH(QString, script);
    QFETCH(QStringList, said);

    using namespace std::chrono;
    // The two bases are unrelated, but each event adds the same offset to both. Since check() is
    // given only the steady time, the time of day in its words has to come from an earlier
    // opened() or frame().
    const FrameSilence::Steady steadyBase{hours(100)};
    const FrameSilence::Wall wallBase{
        milliseconds(QDateTime(QDate(2025, 3, 9), QTime(14, 7, 0), Qt::UTC).toMSecsSinceEpoch())};

    FrameSilence silence;
    QStringList heard;
    const QStringList events = script.split(QLatin1Char(' '));
    for (const QString &event : events) {
        const QString what = event.section(QLatin1Char('@'), 0, 0);
        // Rounding matters because a decimal such as 17.9 has no exact binary form; cutting the
        // product could lose a millisecond and move an event across the limit.
        const auto at =
            milliseconds(qRound64(event.section(QLatin1Char('@'), 1).toDouble() * 1000));
        const auto steady = steadyBase + at;
        const auto wall = wallBase + at;
        QString words;
        if (what.startsWith(QLatin1String("open"))) {
            silence.opened(what.mid(4).toInt(), steady, wall);
        } else if (what == QLatin1String("close")) {
            silence.closed();
        } else if (what == QLatin1String("frame")) {
            words = silence.frame(steady, wall);
        } else if (what == QLatin1String("check")) {
            words = silence.check(steady);
        } else if (what == QLatin1String("due")) {
            const auto due = silence.dueIn(steady);
            words = QStringLiteral("due ") +
                    (due ? QString::number(due->count()) : QStringLiteral("none"));
        } else {
            // QFAIL ends the row, so a misspelled event cannot be skipped while the rest of the
            // script still passes.
            QFAIL(qPrintable(QStringLiteral("unknown event ") + event));
        }
        if (!words.isEmpty())
            heard << words;
    }
    QCOMPARE(heard, said);
}

QTEST_GUILESS_MAIN(TestFrameSilence)
#include "test_framesilence.moc"
