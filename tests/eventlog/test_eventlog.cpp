// SPDX-License-Identifier: MIT
#include "eventlog/eventlog.h"
#include "eventlog/filelogsink.h"
#include "eventlog/wiretext.h"
#include "link/commandframe.h"
#include "recordinglogsink.h"
#include "wire.h"

#include <QSignalSpy>
#include <QTest>

using namespace hv;
using eventlog::EventLog;
using eventlog::Kind;
using eventlog::Origin;
using std::chrono::milliseconds;
using std::chrono::system_clock;

namespace {

// 2025-03-09 13:08:05.250 UTC; the tests run two hours east of UTC, so local stamps differ.
const system_clock::time_point Start{milliseconds(1741525685250)};

link::DumpPayload dumpPayload(std::initializer_list<int> leading)
{
    link::DumpPayload p{};
    std::size_t i = 0;
    for (int b : leading)
        p[i++] = std::uint8_t(b);
    return p;
}

// A log whose clock stands where the test puts it, its lines recorded.
struct Fixture
{
    explicit Fixture(std::size_t bound = EventLog::DefaultBound, Origin origin = Origin::Panel)
        : log(origin, bound)
    {
        log.setSystemNow([this] { return now; });
        log.setSink(&sink);
    }
    QStringList texts() const
    {
        QStringList out;
        for (const eventlog::Entry &e : log.entries())
            out << e.text;
        return out;
    }

    system_clock::time_point now = Start;
    test::RecordingLogSink sink;
    EventLog log;
};

} // namespace

// The event log: its lines, its ring and its file failing.
class TestEventLog : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { qputenv("TZ", "EET-2"); }

    void aShortSessionReadsAsItHappened();
    void lineForm_data();
    void lineForm();
    void ringKeepsTheNewestUpToItsBound();
    void failingSinkIsReportedOnceAndRecovers();
    void unwritableFileLeavesTheLogInMemory();
};

// A command, the clock's report, a box and a lost line, as the file and the window get them.
void TestEventLog::aShortSessionReadsAsItHappened()
{
    Fixture f;
    QSignalSpy added(&f.log, &EventLog::added);
    f.log.setPort(QStringLiteral("Com3"));

    f.log.info(QStringLiteral("Com3 open"));
    for (const QString &line : eventlog::sentText(link::readDeviceFrame(), std::nullopt))
        f.log.wire(line);
    f.now += milliseconds(412);
    f.log.wire(eventlog::dumpFrameText(dumpPayload({0x51, 0x00, 0x02})));
    f.log.info(QStringLiteral("Settings read from the clock (VR-730)"));
    f.now += std::chrono::minutes(5);
    f.log.warning(QStringLiteral("Invalid File\nLine 7 of dst.txt holds 3 characters"));
    f.now += milliseconds(1);
    f.log.warning(QStringLiteral("Com3 (/dev/ttyS2): the line was lost"));

    const QStringList expected = {
        "2025-03-09T13:08:05.250Z 2025-03-09T15:08:05+02:00 panel Com3 info Com3 open",
        "2025-03-09T13:08:05.250Z 2025-03-09T15:08:05+02:00 panel Com3 wire TX 01 FA 85  read "
        "device",
        "2025-03-09T13:08:05.662Z 2025-03-09T15:08:05+02:00 panel Com3 wire RX FD 51 00 02 00 00 "
        "00 00 00 00 00 00 00 00 00 00 00 00 FC  settings dump: VR-730, zone +1, auto DST on, "
        "time code KR2, display 12 HOUR, SMPTE mode EBU",
        "2025-03-09T13:08:05.662Z 2025-03-09T15:08:05+02:00 panel Com3 info Settings read from "
        "the clock (VR-730)",
        "2025-03-09T13:13:05.662Z 2025-03-09T15:13:05+02:00 panel Com3 WARN Invalid File | Line "
        "7 of dst.txt holds 3 characters",
        "2025-03-09T13:13:05.663Z 2025-03-09T15:13:05+02:00 panel Com3 WARN Com3 (/dev/ttyS2): "
        "the line was lost",
    };
    QCOMPARE(f.sink.lines, expected);

    // Memory holds the same, each line told to listeners as it came, numbered in order.
    QCOMPARE(f.log.entries().size(), std::size_t(6));
    QCOMPARE(added.count(), 6);
    for (std::size_t i = 0; i < 6; ++i) {
        const eventlog::Entry &e = f.log.entries()[i];
        QCOMPARE(e.line(), expected.at(qsizetype(i)));
        QCOMPARE(e.number, std::uint64_t(i + 1));
        QCOMPARE(added.at(int(i)).at(0).value<eventlog::Entry>().number, e.number);
    }
    // The box's text is kept whole in memory; only the line puts it on one line.
    QCOMPARE(f.log.entries()[4].text,
             QStringLiteral("Invalid File\nLine 7 of dst.txt holds 3 characters"));
    QCOMPARE(f.log.entries()[4].local.offsetFromUtc(), 7200);
}

void TestEventLog::lineForm_data()
{
    QTest::addColumn<Origin>("origin");
    QTest::addColumn<QString>("port");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("after"); // the line after its two stamps

    QTest::newRow("feed before any port")
        << Origin::Feed << QString() << Kind::Info << "Feeding chrony"
        << "feed - info Feeding chrony";
    QTest::newRow("CR LF and lone CR each one break")
        << Origin::Panel << "Com1" << Kind::Warning << "a\r\nb\rc"
        << "panel Com1 WARN a | b | c";
    QTest::newRow("control characters cannot split or garble the file")
        << Origin::Panel << "Com1" << Kind::Info << QString("x\ty") + QChar(0x1B) + "z"
        << "panel Com1 info x y z";
    QTest::newRow("a break in a port label too") << Origin::Panel << "Com1\n"
                                                 << Kind::Wire << "TX 01 FA 85"
                                                 << "panel Com1 |  wire TX 01 FA 85";
}

void TestEventLog::lineForm()
{
    QFETCH(Origin, origin);
    QFETCH(QString, port);
    QFETCH(Kind, kind);
    QFETCH(QString, text);
    QFETCH(QString, after);

    Fixture f(10, origin);
    f.log.setPort(port);
    f.log.add(kind, text);
    QCOMPARE(f.sink.lines,
             QStringList{"2025-03-09T13:08:05.250Z 2025-03-09T15:08:05+02:00 " + after});
    QVERIFY(!f.sink.lines.first().contains(QLatin1Char('\n')));
}

// The ring drops its oldest lines, never the newest; the file gets every line.
void TestEventLog::ringKeepsTheNewestUpToItsBound()
{
    Fixture f(3);
    for (int i = 1; i <= 7; ++i)
        f.log.info(QStringLiteral("line %1").arg(i));
    QCOMPARE(f.texts(), (QStringList{"line 5", "line 6", "line 7"}));
    QCOMPARE(f.log.entries().front().number, std::uint64_t(5));
    QCOMPARE(f.sink.lines.size(), 7);
}

// A full disk is one warning in the log, not one per line; when the file takes lines again,
// the log says so there, where the gap is.
void TestEventLog::failingSinkIsReportedOnceAndRecovers()
{
    Fixture f;
    QSignalSpy changed(&f.log, &EventLog::sinkChanged);
    f.log.info(QStringLiteral("before"));
    f.sink.failure = QStringLiteral("/state/events.log: No space left on device");
    f.log.info(QStringLiteral("lost 1"));
    f.log.warning(QStringLiteral("lost 2"));
    f.log.info(QStringLiteral("lost 3"));
    QCOMPARE(f.texts(), (QStringList{"before", "lost 1",
                                     "The log file cannot be written (/state/events.log: No space "
                                     "left on device); the log is kept in memory only",
                                     "lost 2", "lost 3"}));
    QCOMPARE(f.log.entries()[2].kind, Kind::Warning);
    QCOMPARE(f.sink.attempts, 4); // the report itself is not tried on the failing file
    QVERIFY(f.log.sinkFailing());
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toBool(), false);
    QCOMPARE(changed.at(0).at(1).toString(), f.texts().at(2));

    f.sink.failure.clear();
    f.log.info(QStringLiteral("after"));
    QCOMPARE(f.texts().mid(5), (QStringList{"after", "The log file is written again"}));
    QCOMPARE(f.sink.lines.size(), 3);
    QVERIFY(f.sink.lines.at(2).endsWith(QLatin1String("info The log file is written again")));
    QVERIFY(!f.log.sinkFailing());
    QCOMPARE(changed.count(), 2);
    QCOMPARE(changed.at(1).at(0).toBool(), true);

    // A second spell of failures is reported again.
    f.sink.failure = QStringLiteral("gone");
    f.log.info(QStringLiteral("lost 4"));
    f.log.info(QStringLiteral("lost 5"));
    QCOMPARE(f.texts().mid(7), (QStringList{"lost 4",
                                            "The log file cannot be written (gone); the log is "
                                            "kept in memory only",
                                            "lost 5"}));
    QCOMPARE(changed.count(), 3);
}

// The real file where no file can be: the log carries on in memory and says why, once.
void TestEventLog::unwritableFileLeavesTheLogInMemory()
{
    test::BlockedLogFolder blocked;
    QVERIFY(blocked.made);
    eventlog::FileLogSink file(blocked.file());

    EventLog log(Origin::Panel);
    log.setSink(&file);
    log.info(QStringLiteral("one"));
    log.info(QStringLiteral("two"));
    QCOMPARE(log.entries().size(), std::size_t(3));
    QCOMPARE(log.entries()[1].kind, Kind::Warning);
    QVERIFY2(log.entries()[1].text.contains(blocked.folder()), qPrintable(log.entries()[1].text));
    QCOMPARE(log.entries()[2].text, QStringLiteral("two"));
}

QTEST_GUILESS_MAIN(TestEventLog)
#include "test_eventlog.moc"
