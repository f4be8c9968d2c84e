// SPDX-License-Identifier: MIT
#include "panel/appearance.h"
#include "panel/entryhints.h"
#include "panelfixture.h"

#include <QFocusFrame>
#include <QGroupBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace hv;
using hv::test::hex;
using hv::test::PanelFixture;
using hv::wire::fromHex;

namespace {

// The time and date boxes of a shown panel, as a user meets them.
struct ShownPanel
{
    PanelFixture f;
    panel::Hv7Panel &w = f.start();

    ShownPanel()
    {
        w.show();
        if (!QTest::qWaitForWindowExposed(&w))
            qFatal("the panel did not show");
    }

    QLineEdit *box(const QString &name) { return w.findChild<QLineEdit *>(name); }
    panel::EntryHint *hint(const QString &name)
    {
        return box(name)->findChild<panel::EntryHint *>();
    }
    // The coloured frame, wherever it sits while shown or hidden.
    QFocusFrame *mark(const QString &name)
    {
        return w.findChild<QFocusFrame *>(name + QStringLiteral("Mark"));
    }
    void type(const QString &name, const QString &text)
    {
        box(name)->clear();
        QTest::keyClicks(box(name), text);
    }
};

// How many pixels of the frame's colour the box and a 2-pixel ring around it hold.
int markedPixels(QLineEdit *box)
{
    const QImage image = box->parentWidget()->grab().toImage();
    const QRect around = box->geometry().adjusted(-2, -2, 2, 2);
    int count = 0;
    for (int y = around.top(); y <= around.bottom(); ++y)
        for (int x = around.left(); x <= around.right(); ++x)
            count += image.pixelColor(x, y) == panel::look::Attention;
    return count;
}

} // namespace

// The time and date boxes show, as the user types, what SEND will change or that it will send
// nothing; Enter in a box presses its SEND.
class EntryHintsTest : public QObject
{
    Q_OBJECT
private slots:
    void marksWhatSendChanges_data();
    void marksWhatSendChanges();
    void markGoesWhenTheTextGoesOutAsTyped();
    void enterPressesSend_data();
    void enterPressesSend();
};

void EntryHintsTest::marksWhatSendChanges_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("note"); // empty: not marked, the box's own tool tip

    QTest::newRow("time as typed") << "Settime"
                                   << "235959" << QString();
    QTest::newRow("time capped") << "Settime"
                                 << "256199"
                                 << "hours 25 read as 23\nminutes 61 read as 59\n"
                                    "seconds 99 read as 59\nSEND will set the clock to 23:59:59";
    QTest::newRow("time too short")
        << "Settime"
        << "1234"
        << "SEND sends nothing until the box holds 6 characters (HHMMSS)";
    QTest::newRow("date as typed") << "Setdate"
                                   << "070426" << QString();
    QTest::newRow("date: no month 13") << "Setdate"
                                       << "133126"
                                       << "month 13 is not a month: SEND will send January\n"
                                          "SEND will set the clock to 31 January 2026";
    QTest::newRow("date: no 31 April") << "Setdate"
                                       << "043125"
                                       << "day 31 is not in April: SEND will send 30\n"
                                          "SEND will set the clock to 30 April 2025";
    QTest::newRow("date too short")
        << "Setdate"
        << "0704"
        << "SEND sends nothing until the box holds 6 characters (MMDDYY)";
}

void EntryHintsTest::marksWhatSendChanges()
{
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(QString, note);
    ShownPanel p;
    // Nothing typed yet: the box as it always looks.
    QVERIFY(!p.hint(box)->marked());
    QVERIFY(!p.mark(box)->isVisibleTo(&p.w));
    QCOMPARE(markedPixels(p.box(box)), 0);

    const QString ownTip = p.box(box)->toolTip();
    QCOMPARE(ownTip,
             box == QLatin1String("Settime") ? QStringLiteral("HHMMSS") : QStringLiteral("MMDDYY"));

    p.type(box, typed);
    QCOMPARE(p.hint(box)->note(), note);
    QCOMPARE(p.hint(box)->marked(), !note.isEmpty());
    QCOMPARE(p.box(box)->toolTip(), note.isEmpty() ? ownTip : note);
    QCOMPARE(p.box(box)->accessibleDescription(), note);
    QCOMPARE(p.mark(box)->isVisibleTo(&p.w), !note.isEmpty());
    QCOMPARE(markedPixels(p.box(box)) > 0, !note.isEmpty());
}

// Mending the text takes the mark away and gives the box back its own tool tip; emptying the box
// leaves it unmarked, its placeholder saying what to type.
void EntryHintsTest::markGoesWhenTheTextGoesOutAsTyped()
{
    ShownPanel p;
    p.type(QStringLiteral("Settime"), QStringLiteral("2"));
    QVERIFY(p.hint(QStringLiteral("Settime"))->marked());
    QTest::keyClicks(p.box(QStringLiteral("Settime")), QStringLiteral("5"));
    QVERIFY(p.hint(QStringLiteral("Settime"))->marked());
    QTest::keyClicks(p.box(QStringLiteral("Settime")), QStringLiteral("0000"));
    QVERIFY(p.hint(QStringLiteral("Settime"))->note().startsWith(QStringLiteral("hours 25")));
    QTest::keyClick(p.box(QStringLiteral("Settime")), Qt::Key_Home);
    QTest::keyClick(p.box(QStringLiteral("Settime")), Qt::Key_Delete);
    QTest::keyClicks(p.box(QStringLiteral("Settime")), QStringLiteral("1"));
    QCOMPARE(p.box(QStringLiteral("Settime"))->text(), QStringLiteral("150000"));
    QVERIFY(!p.hint(QStringLiteral("Settime"))->marked());
    QCOMPARE(p.box(QStringLiteral("Settime"))->toolTip(), QStringLiteral("HHMMSS"));
    QCOMPARE(p.box(QStringLiteral("Settime"))->accessibleDescription(), QString());
    QVERIFY(!p.mark(QStringLiteral("Settime"))->isVisibleTo(&p.w));
    QCOMPARE(markedPixels(p.box(QStringLiteral("Settime"))), 0);

    p.type(QStringLiteral("Setdate"), QStringLiteral("12"));
    QVERIFY(p.hint(QStringLiteral("Setdate"))->marked());
    p.box(QStringLiteral("Setdate"))->clear();
    QVERIFY(!p.hint(QStringLiteral("Setdate"))->marked());
    QCOMPARE(p.box(QStringLiteral("Setdate"))->toolTip(), QStringLiteral("MMDDYY"));
    QVERIFY(!p.mark(QStringLiteral("Setdate"))->isVisibleTo(&p.w));
}

void EntryHintsTest::enterPressesSend_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("written"); // empty: nothing
    QTest::newRow("time") << "Settime"
                          << "256199" << fromHex("173B3B03FA85");
    QTest::newRow("date") << "Setdate"
                          << "133125" << fromHex("1F011904FA85");
    QTest::newRow("time too short") << "Settime"
                                    << "12345" << QByteArray();
    QTest::newRow("date too short") << "Setdate"
                                    << "1231" << QByteArray();
}

void EntryHintsTest::enterPressesSend()
{
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(QByteArray, written);
    PanelFixture f;
    auto &w = f.start();
    auto *edit = w.findChild<QLineEdit *>(box);
    QTest::keyClicks(edit, typed);
    f.link.writes.clear();
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(f.link.writes.size(), written.isEmpty() ? 0 : 1);
    if (!written.isEmpty())
        QCOMPARE(hex(f.link.writes[0]), hex(written));
    QCOMPARE(f.warnings.texts, QStringList());
}

QTEST_MAIN(EntryHintsTest)
#include "test_entryhints.moc"
