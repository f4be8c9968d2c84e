// SPDX-License-Identifier: MIT
#include "e2efixture.h"
#include "panel/filepickers.h"
#include "wire.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QPushButton>
#include <QTest>

using namespace hv;
using hv::test::PanelAction;
using hv::test::PanelAndClock;

// Uploads that travel from the panel into the clock's memory: the DST table and the GNSS
// receiver's settings.
class EndToEndTransfersTest : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls the slot ending in _data first, then runs the slot of the same name once for
    // each row it added.
    void dstTableArrivesIntact_data();
    void dstTableArrivesIntact();
    void refusedDstFileSendsNothing_data();
    void refusedDstFileSendsNothing();
    void gnssButtonsSetTheReceiver_data();
    void gnssButtonsSetTheReceiver();
};

namespace {

// Lines 1 to 5 in several shapes a person might type; their values in wire order (line 5
// first) are in headerOnTheWire.
const QStringList headerLines{QStringLiteral("12"), QStringLiteral(" 3"), QStringLiteral("7 "),
                              QString(), QStringLiteral("99")};
const QList<int> headerOnTheWire{99, 0, 7, 3, 12};

// The values run 11, 48, 85, 22 and so on. As 37 and 100 share no factor, all 96 differ, so a
// swapped or shifted entry shows up in the comparison. The remainder keeps each within 0 to 99,
// two digits at most.
QList<int> tableValues()
{
    QList<int> values;
    for (int k = 0; k < 96; ++k)
        values << (k * 37 + 11) % 100;
    return values;
}

QStringList validLines()
{
    QStringList lines = headerLines;
    for (int v : tableValues())
        lines << QString::number(v);
    return lines;
}

// A short write counts as failure too, and the file is closed on return, before the panel reads
// it.
bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// Widened to int so that the clock's bytes compare directly with the expected lists.
template<std::size_t N> QList<int> toList(const std::array<std::uint8_t, N> &bytes)
{
    return QList<int>(bytes.begin(), bytes.end());
}

// Shows the tools column and points the pickers at the folder, as the user would.
void pickFolder(panel::Hv7Panel &w, const QString &folder)
{
    QTest::mouseClick(w.ToolButton, Qt::LeftButton);
    w.Dir1->setPath(folder);
}

} // namespace

void EndToEndTransfersTest::dstTableArrivesIntact_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("decoyFirst"); // a refused file sorts first; the user picks row 1

    QTest::newRow("CR LF line ends") << wire::dstFileText(validLines(), "\r\n") << false;
    QTest::newRow("lone CR line ends, anything after line 101")
        << wire::dstFileText(validLines() + QStringList{QStringLiteral("never read, however long"),
                                                        QStringLiteral("-1")},
                             "\r")
        << false;
    QTest::newRow("second file of the folder picked")
        << wire::dstFileText(validLines(), "\r\n") << true;
}

void EndToEndTransfersTest::dstTableArrivesIntact()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, decoyFirst);

    PanelAndClock f(0);
    QVERIFY2(f.setUpError.isEmpty(), qPrintable(f.setUpError));
    const QString folder = f.dir.filePath(QStringLiteral("dst"));
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(writeFile(folder + QStringLiteral("/table.txt"), content));
    // The decoy sorts before table.txt and its three-character line is not a valid entry. Sending
    // row 0 by mistake would therefore end in a warning instead of a complete upload.
    if (decoyFirst)
        QVERIFY(writeFile(folder + QStringLiteral("/a-decoy.TXT"), "123\r\n"));
    auto &w = f.startPanel();
    QVERIFY(f.takeDump());
    pickFolder(w, folder);
    if (decoyFirst)
        QVERIFY(w.File1->selectRow(1).ok());
    QCOMPARE(w.File1->selectedName(), QStringLiteral("table.txt"));
    // A copy, not a reference: the dump has already cost some commands, so the upload is measured
    // as the difference from here.
    const clocksim::SimulatorStats before = f.sim.stats();

    QTest::mouseClick(w.SendDST, Qt::LeftButton);
    // The click only starts the upload. The wait keeps the event loop running, for up to five
    // seconds, until every part has arrived.
    QVERIFY(QTest::qWaitFor([&] { return f.sim.clock().dstUpload().complete(); }, 5000));

    const clocksim::DstUpload &stored = f.sim.clock().dstUpload();
    QCOMPARE(toList(stored.header), headerOnTheWire);
    QCOMPARE(toList(stored.table), tableValues());
    // The table goes out as four commands, matching the four received flags that the refusal test
    // looks at.
    QCOMPARE(f.sim.stats().commandsAccepted - before.commandsAccepted, 4);
    QCOMPARE(f.sim.stats().unparsable, 0);
    QCOMPARE(f.warnings.texts, QStringList());
}

void EndToEndTransfersTest::refusedDstFileSendsNothing_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("warning"); // empty: the platform's own description

    const QString invalid = QStringLiteral("Invalid File");
    QStringList longLast = validLines();
    // Replaces the last table value, 26, with one a digit too long, so a check that stopped early
    // would miss it.
    longLast[100] = QStringLiteral("100");
    QStringList negative = validLines();
    // Only two characters, so its length is acceptable and the refusal has to come from the value
    // itself. That is why this row expects a different warning from the one above.
    negative[2] = QStringLiteral("-1");

    QTest::newRow("three characters on line 101") << wire::dstFileText(longLast, "\r\n") << invalid;
    QTest::newRow("line-feed-only line ends") << wire::dstFileText(validLines(), "\n") << invalid;
    QTest::newRow("byte-order mark")
        << QByteArray("\xEF\xBB\xBF") + wire::dstFileText(validLines(), "\r\n") << invalid;
    QTest::newRow("only 100 lines")
        << wire::dstFileText(validLines().mid(0, 100), "\r\n") << QString();
    QTest::newRow("a negative value") << wire::dstFileText(negative, "\r\n") << QString();
}

void EndToEndTransfersTest::refusedDstFileSendsNothing()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, warning);

    PanelAndClock f(0);
    QVERIFY2(f.setUpError.isEmpty(), qPrintable(f.setUpError));
    const QString folder = f.dir.filePath(QStringLiteral("dst"));
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(writeFile(folder + QStringLiteral("/table.txt"), content));
    auto &w = f.startPanel();
    QVERIFY(f.takeDump());
    pickFolder(w, folder);
    const clocksim::SimulatorStats before = f.sim.stats();

    QTest::mouseClick(w.SendDST, Qt::LeftButton);
    // There is no wait here, so the refusal must be reported before the click returns. A failed
    // comparison also leaves the test, which protects the texts[0] below.
    QCOMPARE(f.warnings.texts.size(), 1);
    if (warning.isEmpty()) {
        // The platform's wording can vary, so the test asks only for some text other than the
        // panel's own.
        QVERIFY(!f.warnings.texts[0].isEmpty());
        QVERIFY(f.warnings.texts[0] != QLatin1String("Invalid File"));
    } else {
        // The box's first line; below it the file's line and how to fix it.
        const QStringList lines = f.warnings.texts[0].split(u'\n');
        // value() gives an empty string for a missing line, so a one-line box fails the check
        // instead of reading out of range.
        QCOMPARE(lines.value(0), warning);
        QVERIFY2(lines.value(1).contains(QStringLiteral("/table.txt: line ")),
                 qPrintable(f.warnings.texts[0]));
    }

    // Whatever the panel had sent would have reached the clock before this answer.
    QVERIFY(f.settle());
    // READ DEVICE and the request that confirms its report, nothing more.
    QCOMPARE(f.sim.stats().commandsReceived - before.commandsReceived, 2);
    QCOMPARE(f.sim.stats().unparsable, 0);
    const auto &received = f.sim.clock().dstUpload().received;
    // None of the four parts may have arrived, not even one ahead of the bad line.
    QVERIFY(!received[0] && !received[1] && !received[2] && !received[3]);
}

void EndToEndTransfersTest::gnssButtonsSetTheReceiver_data()
{
    QTest::addColumn<PanelAction>("action");
    QTest::addColumn<QString>("receiver");

    using W = panel::Hv7Panel;
    // The row actions run after this function has returned, so they capture this helper by value;
    // a reference to it would dangle.
    const auto click = [](QPushButton *b) { QTest::mouseClick(b, Qt::LeftButton); };

    // Each checked box sets one bit of the mask: three boxes give 0x85, GPS alone gives 0x01 and
    // all six give 0x9f. The new mask replaces the 0x03 seen in the rows that send none.
    QTest::newRow("SET GNSS SYS with GPS, GALILEO and SBAS") << PanelAction([=](W &w) {
        w.GPSCheck->setChecked(true);
        w.GALCheck->setChecked(true);
        w.SBASCheck->setChecked(true);
        click(w.GnssSatSend);
    }) << QStringLiteral("mask 0x85, time mode 0, date none, saved no, accepted 1, rejected 0");
    // An empty selection is still sent: the mask becomes 0x00 instead of staying at 0x03.
    QTest::newRow("SET GNSS SYS with no box checked")
        << PanelAction([=](W &w) { click(w.GnssSatSend); })
        << QStringLiteral("mask 0x00, time mode 0, date none, saved no, accepted 1, rejected 0");
    QTest::newRow("SET GNSS SYS with all six boxes") << PanelAction([=](W &w) {
        for (QCheckBox *b :
             {w.GPSCheck, w.GLOCheck, w.GALCheck, w.BEICheck, w.QZSCheck, w.SBASCheck})
            b->setChecked(true);
        click(w.GnssSatSend);
    }) << QStringLiteral("mask 0x9f, time mode 0, date none, saved no, accepted 1, rejected 0");
    QTest::newRow("SET TIME MODE UTC (Galileo)") << PanelAction([=](W &w) {
        w.GnssTimeMode->setCurrentIndex(5);
        click(w.GnssModeSend);
    }) << QStringLiteral("mask 0x03, time mode 5, date none, saved no, accepted 1, rejected 0");
    // The mode is 0 with or without this command, so only "accepted 1" proves that it was sent.
    QTest::newRow("SET TIME MODE on the caption row")
        << PanelAction([=](W &w) { click(w.GnssModeSend); })
        << QStringLiteral("mask 0x03, time mode 0, date none, saved no, accepted 1, rejected 0");
    // Two clicks, two accepted commands; the mask must go first for the save to follow it.
    QTest::newRow("SAVE GNSS after a new mask") << PanelAction([=](W &w) {
        w.GPSCheck->setChecked(true);
        click(w.GnssSatSend);
        click(w.GnssFlashSend);
    }) << QStringLiteral("mask 0x01, time mode 0, date none, saved yes, accepted 2, rejected 0");
    // The date source is replaced before the click, so the result does not depend on the day the
    // test runs.
    QTest::newRow("INIT GNSS DATE on 15 March 2024")
        << PanelAction([=](W &w) {
               w.setTodaySource([] { return QDate(2024, 3, 15); });
               click(w.IniGPS);
           })
        << QStringLiteral(
               "mask 0x03, time mode 0, date 2024-03-15, saved no, accepted 1, rejected 0");
    QTest::newRow("INIT GNSS DATE on 31 December 2025")
        << PanelAction([=](W &w) {
               w.setTodaySource([] { return QDate(2025, 12, 31); });
               click(w.IniGPS);
           })
        << QStringLiteral(
               "mask 0x03, time mode 0, date 2025-12-31, saved no, accepted 1, rejected 0");
}

void EndToEndTransfersTest::gnssButtonsSetTheReceiver()
{
    QFETCH(PanelAction, action);
    QFETCH(QString, receiver);

    PanelAndClock f(0);
    QVERIFY2(f.setUpError.isEmpty(), qPrintable(f.setUpError));
    auto &w = f.startPanel();
    QVERIFY(f.takeDump());
    QTest::mouseClick(w.ToolButton, Qt::LeftButton);
    // isHidden() asks about the frame's own state, whereas isVisible() would also depend on its
    // parents being shown.
    QVERIFY(!w.Frame5->isHidden());

    action(w);
    // The receiver is read only after this round trip, when the action's commands have arrived.
    // The READ DEVICE it sends is not part of the receiver's accepted count.
    QVERIFY(f.settle());
    QCOMPARE(test::describe(f.sim.clock().receiver()), receiver);
    QCOMPARE(f.sim.stats().unparsable, 0);
    QCOMPARE(f.warnings.texts, QStringList());
}

// The panel is made of widgets, so the test needs a full application object. The moc file is
// included below because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(EndToEndTransfersTest)
#include "test_e2e_transfers.moc"
