// SPDX-License-Identifier: MIT
#include "panel/statusline.h"
#include "panelfixture.h"

#include <QFontMetrics>
#include <QPushButton>
#include <QTest>

using namespace hv;

namespace {

const QString PortLost = QStringLiteral(
    "14:07:03 Com1 (/dev/ttyUSB0): the device hung up\nCheck the cable and the adapter, then pick "
    "Com1 again in the Serial Port list.");
const QString Settings = QStringLiteral(
    "14:07:03 Settings read from the clock (VR-730): 19 confirmed, 1 not: Relay 1 minute read "
    "as 01, 02, 03, 04 and 05\nPick a value for it, or press READ DEVICE to read it again.");

} // namespace

// The status line shows its whole sentence on two lines; where it cannot, what to do stays in
// view and the tool tip holds the rest.
class StatusLineTest : public QObject
{
    Q_OBJECT
private slots:
    void fitted_data();
    void fitted();
    void panelLineShowsWhatToDo_data();
    void panelLineShowsWhatToDo();
};

void StatusLineTest::fitted_data()
{
    QTest::addColumn<QString>("said");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("cut");
    QTest::addColumn<QString>("first"); // how the first line drawn begins
    QTest::addColumn<QString>("last");  // how the last line drawn ends

    QTest::newRow("short, whole") << "14:07:00 Com1 open" << 300 << false << "14:07:00 Com1 open"
                                  << "14:07:00 Com1 open";
    QTest::newRow("two lines, whole")
        << "14:07:00 Settings read from the clock (VR-730): all 20 confirmed" << 200 << false
        << "14:07:00 Settings read"
        << "all 20 confirmed";
    QTest::newRow("lines joined, whole") << "14:07:00 Invalid File:\nbad.txt: line 1" << 600
                                         << false << "14:07:00 Invalid File: bad.txt: line 1"
                                         << "14:07:00 Invalid File: bad.txt: line 1";
    // Too long: what to do keeps its line, what happened is cut short.
    QTest::newRow("what to do on its own line")
        << Settings << 420 << true << "14:07:03 Settings read from the clock"
        << "Pick a value for it, or press READ DEVICE to read it again.";
    // What happened in several lines: what to do is the last.
    QTest::newRow("what happened in two lines")
        << "14:07:03 The clock reports 1 of the 20 settings sent differently:\nRelay 3 second: "
           "sent 00, the clock holds 06\nSet it again."
        << 300 << true << "14:07:03 The clock reports 1 of the 20"
        << "Set it again.";
    // What to do needs both lines: it alone.
    QTest::newRow("what to do alone") << PortLost << 250 << true << "Check the cable"
                                      << "Serial Port list.";
    QTest::newRow("one long sentence")
        << QString(QStringLiteral("14:07:00") + QStringLiteral(" word").repeated(60)) << 300 << true
        << "14:07:00 word"
        << "\u2026";
}

void StatusLineTest::fitted()
{
    QFETCH(QString, said);
    QFETCH(int, width);
    QFETCH(bool, cut);
    QFETCH(QString, first);
    QFETCH(QString, last);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(8.25);
    font.setBold(true);
    const QFontMetrics metrics(font);
    const panel::StatusFit fit = panel::fitStatusLine(said, font, width);
    QCOMPARE(fit.cut, cut);
    QVERIFY(!fit.lines.isEmpty());
    QVERIFY(fit.lines.size() <= panel::StatusLineLabel::Lines);
    for (const QString &line : fit.lines)
        QVERIFY2(metrics.horizontalAdvance(line) <= width, qPrintable(line));
    QVERIFY2(fit.lines.front().startsWith(first), qPrintable(fit.lines.front()));
    QVERIFY2(fit.lines.back().endsWith(last), qPrintable(fit.lines.back()));
    if (!cut)
        QCOMPARE(fit.lines.join(QLatin1Char(' ')), panel::statusOneLine(said));
}

void StatusLineTest::panelLineShowsWhatToDo_data()
{
    QTest::addColumn<QString>("said");
    QTest::addColumn<bool>("wide"); // TOOLS open
    QTest::addColumn<QString>("toDo");
    QTest::newRow("a port lost, narrow") << PortLost << false << "Serial Port list.";
    QTest::newRow("a port lost, wide") << PortLost << true << "Serial Port list.";
    QTest::newRow("settings not all confirmed") << Settings << false << "read it again.";
}

// In the window as it is, narrow or wide: the line drawn ends with what to do, its text and its
// tool tip are the whole of it.
void StatusLineTest::panelLineShowsWhatToDo()
{
    QFETCH(QString, said);
    QFETCH(bool, wide);
    QFETCH(QString, toDo);
    test::PanelFixture f;
    panel::Hv7Panel &w = f.start();
    if (wide)
        w.ToolButton->click();
    w.say(said.mid(9));
    const panel::StatusFit fit = w.StatusLine->drawn();
    QVERIFY(fit.lines.size() <= panel::StatusLineLabel::Lines);
    // What to do is drawn whole, at the end, on one line or wrapped across both.
    QVERIFY2(fit.lines.join(QLatin1Char(' ')).endsWith(toDo),
             qPrintable(fit.lines.join(QLatin1Char('|'))));
    const QFontMetrics metrics(w.StatusLine->font());
    for (const QString &line : fit.lines)
        QVERIFY2(metrics.horizontalAdvance(line) < w.StatusLine->contentsRect().width(),
                 qPrintable(line));
    // Two lines fit in the line's height.
    QVERIFY(2 * metrics.lineSpacing() <= w.StatusLine->contentsRect().height());
    QCOMPARE(w.StatusLine->text().mid(9), panel::statusOneLine(said.mid(9)));
    QVERIFY(w.StatusLine->toolTip().contains(QLatin1String("Check the cable")) ||
            w.StatusLine->toolTip().contains(QLatin1String("Pick a value")));
}

QTEST_MAIN(StatusLineTest)
#include "test_statusline.moc"
