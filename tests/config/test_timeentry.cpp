// SPDX-License-Identifier: MIT
#include "config/timeentry.h"
#include "wire.h"

#include <QtTest>

using hv::config::setDateFrame;
using hv::config::setTimeFrame;
using hv::wire::fromHex;
using hv::wire::hex;

// Typed UTC time and date become one frame each, brought into range on the way.
class TestTimeEntry : public QObject
{
    Q_OBJECT

private slots:
    void setTime_data();
    void setTime();
    void setDate_data();
    void setDate();
};

void TestTimeEntry::setTime_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("frame"); // empty: nothing is written

    QTest::newRow("235959") << "235959" << fromHex("173B3B03FA85");
    QTest::newRow("246060 capped") << "246060" << fromHex("173B3B03FA85");
    QTest::newRow("999999 capped") << "999999" << fromHex("173B3B03FA85");
    QTest::newRow("000000") << "000000" << fromHex("00000003FA85");
    QTest::newRow("fields in order") << "010203" << fromHex("01020303FA85");
    QTest::newRow("blanks skipped") << " 1 2 3" << fromHex("01020303FA85");
    QTest::newRow("letters read as 0") << "ab12cd" << fromHex("000C0003FA85");
    QTest::newRow("'.5' to even 0, '.6' up") << ".5.6.4" << fromHex("00010003FA85");
    QTest::newRow("trailing points") << "7.8.9." << fromHex("07080903FA85");
    QTest::newRow("negatives raised to 0") << "-5-1-9" << fromHex("00000003FA85");
    QTest::newRow("negative minute only") << "12-534" << fromHex("0C002203FA85");
    // Six UTF-16 characters but seven UTF-8 bytes: still a six-character text.
    QTest::newRow("non-ASCII 6th character")
        << QStringLiteral("12345\u00E9") << fromHex("0C220503FA85");
    QTest::newRow("12345 writes nothing") << "12345" << QByteArray();
    QTest::newRow("empty writes nothing") << "" << QByteArray();
    QTest::newRow("7 characters writes nothing") << "1234567" << QByteArray();
}

void TestTimeEntry::setTime()
{
    QFETCH(QString, typed);
    QFETCH(QByteArray, frame);
    QCOMPARE(hex(setTimeFrame(typed)), hex(frame));
}

void TestTimeEntry::setDate_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("frame"); // day, month, year, 04 FA 85; empty: nothing

    QTest::newRow("022900: year 20 is a leap year") << "022900" << fromHex("1D021404FA85");
    QTest::newRow("022921: 29 becomes 28") << "022921" << fromHex("1C021504FA85");
    QTest::newRow("022919: raised to 20 before February is measured")
        << "022919" << fromHex("1D021404FA85");
    QTest::newRow("022924: leap year keeps 29") << "022924" << fromHex("1D021804FA85");
    QTest::newRow("022999: 99 not leap") << "022999" << fromHex("1C026304FA85");
    QTest::newRow("023125: February capped at 28") << "023125" << fromHex("1C021904FA85");
    QTest::newRow("043125: 31 April becomes 30") << "043125" << fromHex("1E041904FA85");
    QTest::newRow("113125: 31 November becomes 30") << "113125" << fromHex("1E0B1904FA85");
    QTest::newRow("123125: December has 31") << "123125" << fromHex("1F0C1904FA85");
    QTest::newRow("133125: month 13 becomes January") << "133125" << fromHex("1F011904FA85");
    QTest::newRow("120099: day 0 becomes 1") << "120099" << fromHex("010C6304FA85");
    QTest::newRow("000000: all raised") << "000000" << fromHex("01011404FA85");
    QTest::newRow("1 5 30: blanks skipped") << "1 5 30" << fromHex("05011E04FA85");
    QTest::newRow("year 19 becomes 20") << "010119" << fromHex("01011404FA85");
    QTest::newRow("month 0 with day 31 keeps 31") << "003125" << fromHex("1F011904FA85");
    QTest::newRow("letters read as 0") << "ab1525" << fromHex("0F011904FA85");
    QTest::newRow("negative month becomes 1") << "-13125" << fromHex("1F011904FA85");
    QTest::newRow("negative day becomes 1") << "04-525" << fromHex("01041904FA85");
    QTest::newRow("day rounding to 0 becomes 1") << "01.425" << fromHex("01011904FA85");
    QTest::newRow("day .5 rounds to even 0, becomes 1") << "01.525" << fromHex("01011904FA85");
    QTest::newRow("negative year becomes 20") << "0415-5" << fromHex("0F041404FA85");
    QTest::newRow("12345 writes nothing") << "12345" << QByteArray();
    QTest::newRow("empty writes nothing") << "" << QByteArray();
}

void TestTimeEntry::setDate()
{
    QFETCH(QString, typed);
    QFETCH(QByteArray, frame);
    QCOMPARE(hex(setDateFrame(typed)), hex(frame));
}

QTEST_APPLESS_MAIN(TestTimeEntry)
#include "test_timeentry.moc"
