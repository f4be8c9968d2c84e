// SPDX-License-Identifier: MIT
#include "config/timeentry.h"
#include "wire.h"

#include <QtTest>

using hv::config::setDateFrame;
using hv::config::setTimeFrame;
using hv::config::typedDate;
using hv::config::TypedEntry;
using hv::config::typedTime;
using hv::wire::fromHex;
using hv::wire::hex;

namespace {

// The frame's three values, as the entry says it sends them.
QByteArray valuesOf(const TypedEntry &entry)
{
    QByteArray values;
    for (const int v : entry.values)
        values.append(static_cast<char>(v));
    return values;
}

} // namespace

// Typed UTC time and date become one frame each, brought into range on the way; each value
// changed on the way is named, from the same fit that makes the bytes.
class TestTimeEntry : public QObject
{
    Q_OBJECT

private slots:
    void setTime_data();
    void setTime();
    void setDate_data();
    void setDate();
    void note_data();
    void note();
};

void TestTimeEntry::setTime_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("frame");    // empty: nothing is written
    QTest::addColumn<QStringList>("changes"); // each value SEND changes, in typed order

    const QStringList none;
    QTest::newRow("235959") << "235959" << fromHex("173B3B03FA85") << none;
    QTest::newRow("246060 capped")
        << "246060" << fromHex("173B3B03FA85")
        << QStringList{"hours 24 read as 23", "minutes 60 read as 59", "seconds 60 read as 59"};
    QTest::newRow("999999 capped")
        << "999999" << fromHex("173B3B03FA85")
        << QStringList{"hours 99 read as 23", "minutes 99 read as 59", "seconds 99 read as 59"};
    QTest::newRow("256199: only what is out of range")
        << "256199" << fromHex("173B3B03FA85")
        << QStringList{"hours 25 read as 23", "minutes 61 read as 59", "seconds 99 read as 59"};
    QTest::newRow("235960: seconds alone")
        << "235960" << fromHex("173B3B03FA85") << QStringList{"seconds 60 read as 59"};
    QTest::newRow("000000") << "000000" << fromHex("00000003FA85") << none;
    QTest::newRow("fields in order") << "010203" << fromHex("01020303FA85") << none;
    QTest::newRow("blanks skipped") << " 1 2 3" << fromHex("01020303FA85") << none;
    QTest::newRow("letters read as 0")
        << "ab12cd" << fromHex("000C0003FA85")
        << QStringList{"hours 'ab' read as 0", "seconds 'cd' read as 0"};
    QTest::newRow("'.5' to even 0, '.6' up")
        << ".5.6.4" << fromHex("00010003FA85")
        << QStringList{"hours .5 read as 0", "minutes .6 read as 1", "seconds .4 read as 0"};
    QTest::newRow("trailing points") << "7.8.9." << fromHex("07080903FA85") << none;
    QTest::newRow("negatives raised to 0")
        << "-5-1-9" << fromHex("00000003FA85")
        << QStringList{"hours -5 read as 0", "minutes -1 read as 0", "seconds -9 read as 0"};
    QTest::newRow("negative minute only")
        << "12-534" << fromHex("0C002203FA85") << QStringList{"minutes -5 read as 0"};
    QTest::newRow("number then letter")
        << "1a2345" << fromHex("01172D03FA85") << QStringList{"hours '1a' read as 1"};
    // Six UTF-16 characters but seven UTF-8 bytes: still a six-character text.
    QTest::newRow("non-ASCII 6th character")
        << QStringLiteral("12345\u00E9") << fromHex("0C220503FA85")
        << QStringList{QStringLiteral("seconds '5\u00E9' read as 5")};
    QTest::newRow("12345 writes nothing") << "12345" << QByteArray() << none;
    QTest::newRow("empty writes nothing") << "" << QByteArray() << none;
    QTest::newRow("7 characters writes nothing") << "1234567" << QByteArray() << none;
}

void TestTimeEntry::setTime()
{
    QFETCH(QString, typed);
    QFETCH(QByteArray, frame);
    QFETCH(QStringList, changes);
    QCOMPARE(hex(setTimeFrame(typed)), hex(frame));

    const TypedEntry entry = typedTime(typed);
    QCOMPARE(hex(entry.frame), hex(frame));
    QCOMPARE(entry.changes, changes);
    if (!frame.isEmpty())
        QCOMPARE(hex(valuesOf(entry)), hex(frame.left(3)));
}

void TestTimeEntry::setDate_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("frame"); // day, month, year, 04 FA 85; empty: nothing
    QTest::addColumn<QStringList>("changes");

    const QStringList none;
    const QString notAMonth = QStringLiteral("month %1 is not a month: SEND will send January");
    const QString notADay = QStringLiteral("day %1 is not a day: SEND will send 1");
    QTest::newRow("022900: year 20 is a leap year")
        << "022900" << fromHex("1D021404FA85") << QStringList{"year 00 read as 2020"};
    QTest::newRow("022921: 29 becomes 28")
        << "022921" << fromHex("1C021504FA85")
        << QStringList{"day 29 is not in February 2021: SEND will send 28"};
    QTest::newRow("022919: raised to 20 before February is measured")
        << "022919" << fromHex("1D021404FA85") << QStringList{"year 19 read as 2020"};
    QTest::newRow("022924: leap year keeps 29") << "022924" << fromHex("1D021804FA85") << none;
    QTest::newRow("022999: 99 not leap")
        << "022999" << fromHex("1C026304FA85")
        << QStringList{"day 29 is not in February 2099: SEND will send 28"};
    QTest::newRow("023125: February capped at 28")
        << "023125" << fromHex("1C021904FA85")
        << QStringList{"day 31 is not in February 2025: SEND will send 28"};
    QTest::newRow("043125: 31 April becomes 30")
        << "043125" << fromHex("1E041904FA85")
        << QStringList{"day 31 is not in April: SEND will send 30"};
    QTest::newRow("113125: 31 November becomes 30")
        << "113125" << fromHex("1E0B1904FA85")
        << QStringList{"day 31 is not in November: SEND will send 30"};
    QTest::newRow("123125: December has 31") << "123125" << fromHex("1F0C1904FA85") << none;
    QTest::newRow("133125: month 13 becomes January")
        << "133125" << fromHex("1F011904FA85") << QStringList{notAMonth.arg("13")};
    QTest::newRow("311226: typed day first")
        << "311226" << fromHex("0C011A04FA85") << QStringList{notAMonth.arg("31")};
    QTest::newRow("134525: January caps the day")
        << "134525" << fromHex("1F011904FA85")
        << QStringList{notAMonth.arg("13"), "day 45 is not in January: SEND will send 31"};
    QTest::newRow("120099: day 0 becomes 1")
        << "120099" << fromHex("010C6304FA85") << QStringList{notADay.arg("00")};
    QTest::newRow("000000: all raised")
        << "000000" << fromHex("01011404FA85")
        << QStringList{notAMonth.arg("00"), notADay.arg("00"), "year 00 read as 2020"};
    QTest::newRow("1 5 30: blanks skipped") << "1 5 30" << fromHex("05011E04FA85") << none;
    QTest::newRow("year 19 becomes 20")
        << "010119" << fromHex("01011404FA85") << QStringList{"year 19 read as 2020"};
    QTest::newRow("month 0 with day 31 keeps 31")
        << "003125" << fromHex("1F011904FA85") << QStringList{notAMonth.arg("00")};
    QTest::newRow("letters read as 0")
        << "ab1525" << fromHex("0F011904FA85") << QStringList{notAMonth.arg("'ab'")};
    QTest::newRow("negative month becomes 1")
        << "-13125" << fromHex("1F011904FA85") << QStringList{notAMonth.arg("-1")};
    QTest::newRow("negative day becomes 1")
        << "04-525" << fromHex("01041904FA85") << QStringList{notADay.arg("-5")};
    QTest::newRow("day rounding to 0 becomes 1")
        << "01.425" << fromHex("01011904FA85") << QStringList{notADay.arg(".4")};
    QTest::newRow("day .5 rounds to even 0, becomes 1")
        << "01.525" << fromHex("01011904FA85") << QStringList{notADay.arg(".5")};
    QTest::newRow("day .6 rounds up to 1")
        << "01.625" << fromHex("01011904FA85") << QStringList{"day .6 read as 1"};
    QTest::newRow("day with a letter")
        << "041a25" << fromHex("01041904FA85") << QStringList{"day '1a' read as 1"};
    QTest::newRow("negative year becomes 20")
        << "0415-5" << fromHex("0F041404FA85") << QStringList{"year -5 read as 2020"};
    QTest::newRow("12345 writes nothing") << "12345" << QByteArray() << none;
    QTest::newRow("empty writes nothing") << "" << QByteArray() << none;
}

void TestTimeEntry::setDate()
{
    QFETCH(QString, typed);
    QFETCH(QByteArray, frame);
    QFETCH(QStringList, changes);
    QCOMPARE(hex(setDateFrame(typed)), hex(frame));

    const TypedEntry entry = typedDate(typed);
    QCOMPARE(hex(entry.frame), hex(frame));
    QCOMPARE(entry.changes, changes);
    if (!frame.isEmpty())
        QCOMPARE(hex(valuesOf(entry)), hex(frame.left(3)));
}

// The box's hint: nothing when the text goes out as typed, else each change and what the clock
// will be set to; a wrong length says that SEND sends nothing.
void TestTimeEntry::note_data()
{
    QTest::addColumn<bool>("date");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("sent");
    QTest::addColumn<QString>("note");

    const QString timeLength =
        QStringLiteral("SEND sends nothing until the box holds 6 characters (HHMMSS)");
    const QString dateLength =
        QStringLiteral("SEND sends nothing until the box holds 6 characters (MMDDYY)");
    QTest::newRow("time as typed") << false << "070809"
                                   << "07:08:09" << QString();
    QTest::newRow("time changed") << false << "256199"
                                  << "23:59:59"
                                  << "hours 25 read as 23\nminutes 61 read as 59\n"
                                     "seconds 99 read as 59\nSEND will set the clock to 23:59:59";
    QTest::newRow("time too short") << false << "12345" << QString() << timeLength;
    QTest::newRow("time empty") << false << "" << QString() << timeLength;
    QTest::newRow("date as typed") << true << "070426"
                                   << "4 July 2026" << QString();
    QTest::newRow("date changed") << true << "133126"
                                  << "31 January 2026"
                                  << "month 13 is not a month: SEND will send January\n"
                                     "SEND will set the clock to 31 January 2026";
    QTest::newRow("date in February") << true << "023021"
                                      << "28 February 2021"
                                      << "day 30 is not in February 2021: SEND will send 28\n"
                                         "SEND will set the clock to 28 February 2021";
    QTest::newRow("date too short") << true << "1231" << QString() << dateLength;
}

void TestTimeEntry::note()
{
    QFETCH(bool, date);
    QFETCH(QString, typed);
    QFETCH(QString, sent);
    QFETCH(QString, note);
    const TypedEntry entry = date ? typedDate(typed) : typedTime(typed);
    QCOMPARE(entry.sent, sent);
    QCOMPARE(entry.note, note);
}

QTEST_APPLESS_MAIN(TestTimeEntry)
#include "test_timeentry.moc"
