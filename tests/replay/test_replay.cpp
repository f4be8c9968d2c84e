// SPDX-License-Identifier: MIT
// Captured sessions of the clock's line, replayed through the intake as the programs drive it,
// and compared line by line with what was written down as right when each was captured: a
// verdict that changes shows as a diff. HORAVANE_UPDATE_GOLDEN=1 writes the goldens anew (read
// the diff before committing them).
#include "intake/lineintake.h"

#include "fakeseriallink.h"
#include "recordingchronysender.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <ctime>
#include <memory>

using namespace hv;
using namespace std::chrono;

namespace {

const QString SessionsDir = QStringLiteral(HORAVANE_REPLAY_DIR "/sessions");
const steady_clock::time_point T0 = steady_clock::time_point{} + hours(1);

// One read from the line, or the line's loss or return, at `at` seconds into the session.
struct Record
{
    enum class Kind { Bytes, Lose, Back };
    double at = 0;
    Kind kind = Kind::Bytes;
    QByteArray bytes;
};

struct Session
{
    QString shows;
    bool feeds = false;
    QDateTime pcAtStart; // the PC's clock (UTC) at the start of the capture
    QList<Record> records;
    QString error;
};

Session readSession(const QString &path)
{
    Session s;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        s.error = path + QStringLiteral(": ") + file.errorString();
        return s;
    }
    static const QRegularExpression header(QStringLiteral("^# (\\w+):\\s*(.*)$"));
    int number = 0;
    for (const QByteArray &raw : file.readAll().split('\n')) {
        ++number;
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty())
            continue;
        if (const auto h = header.match(line); h.hasMatch()) {
            if (h.captured(1) == QLatin1String("shows"))
                s.shows = h.captured(2);
            else if (h.captured(1) == QLatin1String("mode"))
                s.feeds = h.captured(2) == QLatin1String("feed");
            else if (h.captured(1) == QLatin1String("pc"))
                s.pcAtStart = QDateTime::fromString(h.captured(2), Qt::ISODateWithMs);
            continue;
        }
        if (line.startsWith(QLatin1Char('#')))
            continue;
        Record r;
        bool ok = false;
        r.at = line.section(QLatin1Char(' '), 0, 0).toDouble(&ok);
        const QString rest = line.section(QLatin1Char(' '), 1);
        if (rest == QLatin1String("lose"))
            r.kind = Record::Kind::Lose;
        else if (rest == QLatin1String("back"))
            r.kind = Record::Kind::Back;
        else
            r.bytes = QByteArray::fromHex(rest.toLatin1());
        if (!ok || (r.kind == Record::Kind::Bytes && r.bytes.isEmpty())) {
            s.error = QStringLiteral("%1:%2: not a record: %3").arg(path).arg(number).arg(line);
            return s;
        }
        s.records << r;
    }
    if (!s.pcAtStart.isValid() || s.shows.isEmpty())
        s.error = path + QStringLiteral(": the header needs '# shows:' and '# pc:'");
    return s;
}

// Each frame's verdict in a word or two: what a changed rule shows first.
QString verdictText(const intake::TimeVerdict &v)
{
    if (!v.sound)
        return QStringLiteral("damaged");
    QString text = v.confirmed ? QStringLiteral("confirmed") : QStringLiteral("unconfirmed");
    if (v.late)
        text += QStringLiteral(", late");
    if (v.fed)
        text += QStringLiteral(", fed");
    else if (!v.notFed.isEmpty())
        text += QStringLiteral(", not fed: ") + v.notFed;
    return text;
}

// The intake as the feed runs it, over a line that replays the session on pinned clocks: what
// it says, its log (the wire view on, as --verbose has it) and its state, in order.
QStringList replay(const Session &session)
{
    auto now = std::make_shared<steady_clock::time_point>(T0);
    const system_clock::time_point pcBase(milliseconds(session.pcAtStart.toMSecsSinceEpoch()));
    const pctime::ClockReadings readings{
        [now, pcBase] { return pcBase + duration_cast<system_clock::duration>(*now - T0); },
        [now] { return *now; }};
    test::FakeSerialLink link;
    eventlog::EventLog log(eventlog::Origin::Feed);
    log.setSystemNow(readings.system);
    log.setPort(QStringLiteral("Com1"));
    test::RecordingChronySender chrony;
    pctime::PcTimePipeline pipeline(QDate(2026, 12, 1), chrony, readings);
    pipeline.setMode(session.feeds ? pctime::PcTimeMode::FeedChrony : pctime::PcTimeMode::Step);
    intake::LineIntake intake(link, pipeline, log, readings);
    intake.tally().setWireDetail(true);

    QStringList out;
    QObject::connect(&log, &eventlog::EventLog::added,
                     [&out](const eventlog::Entry &e) { out << e.line(); });
    QObject::connect(&intake, &intake::LineIntake::said,
                     [&log](eventlog::Kind kind, const QString &text, eventlog::Subjects) {
                         log.add(kind, text);
                     });
    QString state;
    QObject::connect(&intake, &intake::LineIntake::statusChanged,
                     [&out, &state](const intake::ClockStatus &s) {
                         // A held-back time is told again as its count goes on: one line.
                         if (intake::stateWord(s.state) != state)
                             out << QStringLiteral("state: ") + (state = stateWord(s.state));
                     });
    // The two silence timers, on the session's own time: NO SIGNAL 3 s after the last sound
    // frame (or the port's opening), the status line's word of silence when it is due.
    std::optional<steady_clock::time_point> staleAt = T0 + intake::LineIntake::StaleAfter;
    QObject::connect(&intake, &intake::LineIntake::timeFrame, [&](const intake::TimeVerdict &v) {
        out << QStringLiteral("= ") + verdictText(v);
        if (v.sound)
            staleAt = *now + intake::LineIntake::StaleAfter;
    });
    const auto passTo = [&](steady_clock::time_point t) {
        for (auto s = *now + seconds(1); s <= t; s += seconds(1)) {
            if (staleAt && *staleAt <= s) {
                *now = *staleAt;
                staleAt.reset();
                intake.stale();
            }
            *now = s;
            intake.quiet();
        }
        *now = t;
    };

    intake.open(1);
    for (const Record &r : session.records) {
        passTo(T0 + duration_cast<steady_clock::duration>(duration<double>(r.at)));
        switch (r.kind) {
        case Record::Kind::Bytes:
            link.inject(r.bytes, link::ReadStamp{{*now, readings.system()}});
            break;
        case Record::Kind::Lose:
            link.unopenable = {1};
            link.loseLine(QStringLiteral("the device hung up"));
            staleAt.reset();
            break;
        case Record::Kind::Back:
            link.unopenable.clear();
            intake.session().retry();
            staleAt = *now + intake::LineIntake::StaleAfter;
            break;
        }
    }
    intake.tally().flush();
    out << QStringLiteral("samples fed: %1").arg(chrony.samples.size());
    return out;
}

} // namespace

class TestReplay : public QObject
{
    Q_OBJECT
private slots:
    void sessions_data();
    void sessions();
};

void TestReplay::sessions_data()
{
    QTest::addColumn<QString>("path");
    const QStringList names =
        QDir(SessionsDir).entryList({QStringLiteral("*.hexlog")}, QDir::Files, QDir::Name);
    QVERIFY2(!names.isEmpty(), qPrintable(SessionsDir));
    for (const QString &name : names)
        QTest::newRow(qPrintable(name)) << QDir(SessionsDir).filePath(name);
}

void TestReplay::sessions()
{
    QFETCH(QString, path);
    const Session session = readSession(path);
    QVERIFY2(session.error.isEmpty(), qPrintable(session.error));
    const QStringList got = replay(session);

    const QString goldenPath = path.left(path.size() - 6) + QStringLiteral("golden");
    if (qEnvironmentVariableIntValue("HORAVANE_UPDATE_GOLDEN") == 1) {
        QFile file(goldenPath);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Text));
        file.write((QStringLiteral("# ") + session.shows + QLatin1Char('\n') +
                    got.join(QLatin1Char('\n')) + QLatin1Char('\n'))
                       .toUtf8());
        return;
    }
    QFile file(goldenPath);
    QVERIFY2(file.open(QIODevice::ReadOnly | QIODevice::Text),
             qPrintable(goldenPath + QStringLiteral(": ") + file.errorString()));
    QStringList want = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    want.removeFirst(); // what the session shows
    if (!want.isEmpty() && want.last().isEmpty())
        want.removeLast();
    // The first line that differs, with its neighbours, is the diff worth reading.
    for (qsizetype i = 0; i < std::max(got.size(), want.size()); ++i) {
        const QString g = i < got.size() ? got[i] : QStringLiteral("(nothing)");
        const QString w = i < want.size() ? want[i] : QStringLiteral("(nothing)");
        if (g != w)
            QFAIL(qPrintable(QStringLiteral("%1, line %2 differs (%3)\n- %4\n+ %5")
                                 .arg(goldenPath)
                                 .arg(i + 2)
                                 .arg(session.shows, w, g)));
    }
}

int main(int argc, char **argv)
{
    // The sessions were captured in the simulator's factory zone, as a PC beside it keeps.
    qputenv("TZ", "EST5EDT,M3.2.0,M11.1.0");
    tzset();
    QCoreApplication app(argc, argv);
    TestReplay t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_replay.moc"
