// SPDX-License-Identifier: MIT
#include "pctime/chronyfeed.h"
#include "recordingchronysender.h"

#include <QTest>

#include <cerrno>

using namespace hv::pctime;
using hv::test::RecordingChronySender;
using State = ChronyFeed::State;
using std::chrono::system_clock;

// Lets the state travel through QVariant as a column of the data table below; the macro has to
// stand at global scope, outside any namespace.
Q_DECLARE_METATYPE(ChronyFeed::State)

namespace {

// The expected texts in the data table spell this path out, so a change here has to be made there
// too.
const QString Path = QStringLiteral("/run/chrony.horavane3.sock");

// The message may stay empty where the feed puts its own words to the error, as for ENOENT; for
// EAGAIN the message itself becomes the state's text.
SendOutcome failed(int error, const char *message = "")
{
    return {error, QString::fromLatin1(message)};
}

} // namespace

// What a send's outcome tells the user, and when it is news.
class TestChronyFeed : public QObject
{
    Q_OBJECT
private slots:
    void outcomeToState_data();
    void outcomeToState();
    void onlyChangesAreNews();
    void samplesGoToThePath();
    void aNewPathStartsOver();
};

void TestChronyFeed::outcomeToState_data()
{
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("message");
    QTest::addColumn<State>("state");
    QTest::addColumn<QString>("text");

    // Error 0 stands for a sample that was sent.
    QTest::newRow("sent") << 0 << QString() << State::Feeding << "feeding";
    QTest::newRow("no socket file")
        << ENOENT << "No such file or directory" << State::NotRunning
        << "chrony is not running, or has no `refclock SOCK /run/chrony.horavane3.sock` line";
    QTest::newRow("socket nobody reads") << ECONNREFUSED << "Connection refused" << State::Stale
                                         << "chrony has stopped; the socket is stale";
    QTest::newRow("no write permission")
        << EACCES << "Permission denied" << State::NotPermitted
        << "this user may not write to /run/chrony.horavane3.sock: only members of the group "
           "_horavane3 may feed chrony, since a sample moves this PC's clock; an administrator "
           "adds a user (adduser USER _horavane3, then log in again); see horavane3(1)";
    // Anything else is said in the system's words.
    QTest::newRow("chronyd stopped reading") << EAGAIN << "Resource temporarily unavailable"
                                             << State::Failed << "Resource temporarily unavailable";
    QTest::newRow("path too long for a socket")
        << ENAMETOOLONG << "File name too long" << State::Failed << "File name too long";
    // The outcome is plain data here and no socket is touched, so this row runs alike on every
    // platform.
    QTest::newRow("no chrony on this system")
        << ENOSYS << "feeding chrony is not available on Windows" << State::Failed
        << "feeding chrony is not available on Windows";
}

void TestChronyFeed::outcomeToState()
{
    QFETCH(int, error);
    QFETCH(QString, message);
    QFETCH(State, state);
    QFETCH(QString, text);

    RecordingChronySender sender;
    ChronyFeed feed(sender, Path);
    QCOMPARE(feed.state(), State::Waiting);
    // The outcome goes straight to take(), past the sender. It returns true in every row, success
    // included, because each one leaves Waiting.
    QVERIFY(feed.take({error, message}));
    QCOMPARE(feed.state(), state);
    QCOMPARE(feed.stateText(), text);
}

// Once a second for hours: the user hears of each change once, never of each sample.
void TestChronyFeed::onlyChangesAreNews()
{
    RecordingChronySender sender;
    ChronyFeed feed(sender, Path);
    // Each pair is a send's outcome and whether send() must call it news. One feed runs through
    // them all, so an expected value depends on the step before it: moving or inserting a step can
    // change its neighbours' values.
    const std::vector<std::pair<SendOutcome, bool>> steps = {
        {{}, true},              // first sample reaches chrony
        {{}, false},             // and the next
        {failed(ENOENT), true},  // chronyd stopped cleanly
        {failed(ENOENT), false}, // and again
        {{}, true},              // restarted
        {failed(EAGAIN, "Resource temporarily unavailable"), true},
        {failed(EAGAIN, "Resource temporarily unavailable"), false},
        {failed(EIO, "Input/output error"), true}, // another failure with other words
        {failed(ECONNREFUSED), true},
        {{}, true},
    };
    // QVERIFY2 leaves the test at the first mismatch, so the index printed is that of the earliest
    // wrong step.
    for (std::size_t i = 0; i < steps.size(); ++i) {
        sender.outcome = steps[i].first;
        QVERIFY2(feed.send(system_clock::now(), 0.001) == steps[i].second,
                 qPrintable(QStringLiteral("sample %1").arg(i)));
    }
    // Being no news silences only the return value: all ten steps, the three repeats among them,
    // still reached the sender.
    QCOMPARE(sender.samples.size(), steps.size());
}

void TestChronyFeed::samplesGoToThePath()
{
    RecordingChronySender sender;
    ChronyFeed feed(sender, Path);
    const system_clock::time_point tv{std::chrono::seconds(1741529225)};
    feed.send(tv, 0.0032);
    QCOMPARE(sender.samples.size(), std::size_t(1));
    QCOMPARE(sender.samples[0].path, Path);
    // The time must arrive exactly as given, while QCOMPARE on the doubles below allows a tiny
    // relative difference.
    QVERIFY(sender.samples[0].tv == tv);
    QCOMPARE(sender.samples[0].offsetSeconds, 0.0032);
}

// The user typed another path: whatever the next send meets is said, even the same state.
void TestChronyFeed::aNewPathStartsOver()
{
    RecordingChronySender sender;
    // The outcome stays ENOENT for both sends, so only setPath() can make the second one news.
    sender.outcome = failed(ENOENT);
    ChronyFeed feed(sender, Path);
    QVERIFY(feed.send(system_clock::now(), 0));
    feed.setPath(QStringLiteral("/run/chrony.other.sock"));
    // The reset comes with setPath() itself, before anything is sent to the new path.
    QCOMPARE(feed.state(), State::Waiting);
    QCOMPARE(feed.stateText(), chronyWaitingText());
    QVERIFY(feed.send(system_clock::now(), 0));
    QCOMPARE(sender.samples.back().path, QStringLiteral("/run/chrony.other.sock"));
    // The text names the new path, so it cannot be one kept from the first send.
    QCOMPARE(feed.stateText(),
             QStringLiteral(
                 "chrony is not running, or has no `refclock SOCK /run/chrony.other.sock` line"));
}

// The feed needs no widgets, so the test runs on a QCoreApplication, without a display.
QTEST_GUILESS_MAIN(TestChronyFeed)
#include "test_chronyfeed.moc"
