// SPDX-License-Identifier: MIT
#include "eventloop.h"
#include "link/systemseriallink.h"
#include "panelfixture.h"
#include "ptypair.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <algorithm>

using namespace hv;
using hv::test::bytes;
using hv::test::hex;

// The panel over the real QSerialPort link, with a pseudo-terminal playing the clock.
class PanelSerialTest : public QObject
{
    Q_OBJECT
private slots:
    // QtTest runs this before each test and each data row, so every run starts with a fresh
    // pseudo-terminal, directory, link and preferences.
    void init();
    void cleanup();
    void startUpWritesTheReadDeviceRequestFirst();
    void reportsTravelIntoTheControls();
    void sendSettingsArrivesByteExact();
    void clockGoingAwayIsSaidOnceAndTheLineReopened_data();
    void clockGoingAwayIsSaidOnceAndTheLineReopened();

private:
    std::unique_ptr<test::PtyPair> m_pty;
    // Holds both the ports directory and p.conf, and is removed from disk along with the object.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<link::SystemSerialLink> m_link;
    std::unique_ptr<test::RecordingPcClock> m_clock;
    std::unique_ptr<test::RecordingWarnings> m_warnings;
    std::unique_ptr<prefs::Preferences> m_prefs;
    // Declared last because it is built from references to the link, clock, warnings and
    // preferences: members are destroyed in reverse order, so the panel goes before them.
    std::unique_ptr<panel::Hv7Panel> m_window;

    void pointCom1AtThePty();
    // The reference stays valid until cleanup() drops the panel.
    panel::Hv7Panel &startPanel();
};

void PanelSerialTest::init()
{
    m_pty = std::make_unique<test::PtyPair>();
    QVERIFY2(m_pty->isValid(), qPrintable(m_pty->error()));
    m_dir = std::make_unique<QTemporaryDir>();
    // Needs m_pty and m_dir already in place, and has to run before startPanel(), when the panel
    // goes looking for its port.
    pointCom1AtThePty();
    m_link = std::make_unique<link::SystemSerialLink>(m_dir->filePath(QStringLiteral("ports")));
    // Never the machine's own rtkit.
    m_link->setRtkitAsk(link::SystemSerialLink::RtkitAsk::Never);
    m_clock = std::make_unique<test::RecordingPcClock>();
    m_warnings = std::make_unique<test::RecordingWarnings>();
    // Preferences live in the temporary directory, so settings saved by a real user can't
    // influence a run.
    m_prefs = std::make_unique<prefs::Preferences>(m_dir->filePath(QStringLiteral("p.conf")));
}

void PanelSerialTest::cleanup()
{
    // The panel refers to the link, so it goes first; the pseudo-terminal outlasts both, so the
    // teardown is not seen as the clock going away.
    m_window.reset();
    m_link.reset();
    m_pty.reset();
}

void PanelSerialTest::pointCom1AtThePty()
{
    const QString ports = m_dir->filePath(QStringLiteral("ports"));
    QDir().mkpath(ports);
    // QFile::link() fails if the name exists. On the second call in one test, com1 still points at
    // the old terminal; on the first there is nothing to remove, which does no harm.
    QFile::remove(ports + QStringLiteral("/com1"));
    QVERIFY(QFile::link(m_pty->slavePath(), ports + QStringLiteral("/com1")));
}

panel::Hv7Panel &PanelSerialTest::startPanel()
{
    m_window = std::make_unique<panel::Hv7Panel>(*m_link, *m_clock, *m_warnings, *m_prefs);
    m_window->startUp();
    // With ticking stopped, the timed work happens only where a test calls tick(), so the checks
    // don't depend on timing.
    m_window->stopTicking();
    return *m_window;
}

void PanelSerialTest::startUpWritesTheReadDeviceRequestFirst()
{
    startPanel();
    QCOMPARE(m_warnings->texts, QStringList());
    QCOMPARE(hex(m_pty->readFromMaster(3)), hex(bytes({0x01, 0xFA, 0x85})));
    // One more byte is asked for and none may come: the request is exactly three bytes long.
    QCOMPARE(m_pty->readFromMaster(1, 100), QByteArray());
}

void PanelSerialTest::reportsTravelIntoTheControls()
{
    auto &w = startPanel();
    // Takes the start-up request off the line, so that the next read sees only what the panel
    // sends later.
    m_pty->readFromMaster(3);
    const QByteArray dump =
        bytes({0x35, 0x01, 0x02, 0, 0, 12, 50, 0, 0, 0, 0, 0, 0, 0, 0, 0x07, 0});
    // Garbage first, a time frame, then a dump: as a clock that was already talking would.
    QVERIFY(m_pty->writeToMaster(bytes({0xFC, 0x00, 0xFE}) +
                                 test::timeFrame(5, 9, 3, 25, 14, 7, 11) + test::dumpFrame(dump)));
    // The link delivers through the event loop, which this wait keeps running; 5000 ms is a
    // ceiling, not a delay.
    QVERIFY(QTest::qWaitFor([&] { return w.rx().DumpFlag == 1; }, 5000));
    // The satellite count, the last argument of timeFrame(), is shown on arrival, while the date
    // and time line is checked only after tick().
    QCOMPARE(w.SatNum->text(), QStringLiteral("11"));
    w.tick();
    QCOMPARE(w.Timedis->text(), QStringLiteral("03-09-2025     14:07:05"));
    // The panel asks again; the same report confirms the first.
    QCOMPARE(hex(m_pty->readFromMaster(3)), QByteArray("01 FA 85"));
    QVERIFY(m_pty->writeToMaster(test::dumpFrame(dump)));
    QVERIFY(QTest::qWaitFor([&] { return w.rx().DumpFlag == 1; }, 5000));
    w.tick();
    QCOMPARE(w.caption(), QStringLiteral("VR-610 Horavane"));
    QCOMPARE(w.TimeZone->currentText(), QStringLiteral("+5.5"));
    QCOMPARE(w.SMPTEMode->currentText(), QStringLiteral("EBU"));
    // Bytes 3 to 5 of the dump are second, minute and hour: 0, 0, 12 reads as 120000.
    QCOMPARE(w.SRT->text(), QStringLiteral("120000"));
    QCOMPARE(w.SyncPol->currentText(), QStringLiteral("LOW"));
    QCOMPARE(w.DisplayMode->currentText(), QStringLiteral("24 HOUR"));
}

void PanelSerialTest::sendSettingsArrivesByteExact()
{
    auto &w = startPanel();
    m_pty->readFromMaster(3);
    // Product 0, zone +5.5, resync 12:34:56, millisecond code 50, second code 10, relay 1 62:30.
    const QByteArray dump =
        bytes({0x35, 0x00, 0x00, 56, 34, 12, 50, 30, 62, 0, 0, 0, 0, 0, 0, 0x28, 0});
    // The report, and the same again when the panel asks to confirm it.
    for (int i = 0; i < 2; ++i) {
        QVERIFY(m_pty->writeToMaster(test::dumpFrame(dump)));
        QVERIFY(QTest::qWaitFor([&] { return w.rx().DumpFlag == 1; }, 5000));
        w.tick();
    }
    // This is the request for confirmation. It must be read off here, or it would stand in front
    // of the settings compared below.
    QCOMPARE(hex(m_pty->readFromMaster(3)), QByteArray("01 FA 85"));
    QTest::mouseClick(w.SendButton, Qt::LeftButton);
    // Each command is its value bytes, a command number, then FA 85. Resync 12:34:56 goes out hour
    // first as 0C 22 38 with number 0D, and relay 62:30 as 3E 1E with 0F. The closing 01 FA 85
    // reads the device back.
    const QByteArray expected = QByteArray::fromHex("3505FA85"
                                                    "0006FA85"
                                                    "0014FA85"
                                                    "000CFA85"
                                                    "0019FA85"
                                                    "0007FA85"
                                                    "0009FA85"
                                                    "0008FA85"
                                                    "000EFA85"
                                                    "0C22380DFA85"
                                                    "0A0AFA85"
                                                    "320BFA85"
                                                    "3E1E0FFA85"
                                                    "000010FA85"
                                                    "000011FA85"
                                                    "000012FA85"
                                                    "01FA85");
    // Guards the hex literal itself: eleven commands of 4 bytes, one of 6, four of 5 and one of 3
    // make 73.
    QCOMPARE(expected.size(), 73);
    QCOMPARE(hex(m_pty->readFromMaster(expected.size())), hex(expected));
    QCOMPARE(m_warnings->texts, QStringList());
}

void PanelSerialTest::clockGoingAwayIsSaidOnceAndTheLineReopened_data()
{
    // The column name has to match the QFETCH in the test.
    QTest::addColumn<bool>("userPicks");
    QTest::newRow("nobody at the panel: reopened by itself") << false;
    QTest::newRow("the user picks the port again first") << true;
}

void PanelSerialTest::clockGoingAwayIsSaidOnceAndTheLineReopened()
{
    QFETCH(bool, userPicks);
    auto &w = startPanel();
    m_pty->readFromMaster(3);
    // Closing the master end hangs up the line, as pulling out the clock would; the link is
    // expected to notice and close by itself.
    m_pty->closeMaster();
    QVERIFY(QTest::qWaitFor([&] { return !m_link->isOpen(); }, 5000));
    test::runEventLoopRounds(); // a spinning error loop would say it again meanwhile
    // Said once, on the status line and the mark: no box waits for a click.
    QCOMPARE(m_warnings->texts, QStringList());
    // Only the start and end of the text are fixed; what stands in the brackets is left open.
    QVERIFY2(w.StatusLine->text().contains(QStringLiteral("Com1 (")) &&
                 w.StatusLine->text().endsWith(QStringLiteral("; trying again every 2 s")),
             qPrintable(w.StatusLine->text()));
    // isHidden() asks about the mark alone, whereas isVisible() would also need its window to be
    // on screen.
    QVERIFY(!w.WarningMark->isHidden());

    // The clock comes back on a new line.
    m_pty = std::make_unique<test::PtyPair>();
    pointCom1AtThePty();
    if (userPicks) {
        // QComboBox emits activated only for a user's choice, so the test emits it by hand. The
        // port must be open as soon as the call returns, without waiting for the retry.
        emit w.CommSel->activated(0);
        QVERIFY(m_link->isOpen());
    } else {
        // Retries come every 2 s, so 5 s leaves room for two of them.
        QVERIFY(QTest::qWaitFor([&] { return m_link->isOpen(); }, 5000));
        const auto &log = w.eventLog().entries();
        QVERIFY(std::any_of(log.begin(), log.end(), [](const eventlog::Entry &e) {
            return e.text == QLatin1String("Com1 back: reopened");
        }));
    }
    // The settings never came: the clock is asked again; READ DEVICE asks again.
    QCOMPARE(hex(m_pty->readFromMaster(3)), hex(bytes({0x01, 0xFA, 0x85})));
    QTest::mouseClick(w.ReRead, Qt::LeftButton);
    QCOMPARE(hex(m_pty->readFromMaster(3)), hex(bytes({0x01, 0xFA, 0x85})));
    QCOMPARE(m_warnings->texts, QStringList());
}

// Supplies main() with the QApplication that the panel's widgets need.
QTEST_MAIN(PanelSerialTest)
#include "test_panel_serial.moc"
