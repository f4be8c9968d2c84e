// SPDX-License-Identifier: MIT
#include "common/typednumber.h"

#include <QLocale>
#include <QtTest>

using hv::leadingNumber;
using hv::roundHalfEven;
using hv::typedByte;

// The number rule shared by every typed field and every DST file line.
class TestTypedNumber : public QObject
{
    Q_OBJECT

private slots:
    void leadingNumberReads_data();
    void leadingNumberReads();
    void leadingNumberIgnoresTheUsersLocale();
    void roundHalfEvenRounds_data();
    void roundHalfEvenRounds();
    void typedByteConverts_data();
    void typedByteConverts();
};

void TestTypedNumber::leadingNumberReads_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("expected");

    QTest::newRow("two digits") << "42" << 42.0;
    QTest::newRow("empty gives 0") << "" << 0.0;
    QTest::newRow("letters give 0") << "ab" << 0.0;
    QTest::newRow("digit then letter") << "1a" << 1.0;
    QTest::newRow("leading blank") << " 7" << 7.0;
    QTest::newRow("leading blanks") << "   12" << 12.0;
    QTest::newRow("leading tab") << "\t7" << 7.0;
    QTest::newRow("trailing blank stops") << "7 " << 7.0;
    QTest::newRow("blank ends the number") << "1 5" << 1.0;
    QTest::newRow("minus sign") << "-5" << -5.0;
    QTest::newRow("plus sign") << "+5" << 5.0;
    QTest::newRow("blank before sign") << " -3" << -3.0;
    QTest::newRow("sign alone") << "-" << 0.0;
    QTest::newRow("plus alone") << "+" << 0.0;
    // After one sign only digits or a point may follow, so the second sign ends the reading before
    // any digit.
    QTest::newRow("two signs") << "--5" << 0.0;
    QTest::newRow("point alone") << "." << 0.0;
    QTest::newRow("sign and point") << "-." << 0.0;
    QTest::newRow("trailing point") << "7." << 7.0;
    QTest::newRow("leading point") << ".5" << 0.5;
    QTest::newRow("negative fraction") << "-.5" << -0.5;
    QTest::newRow("one point only") << "1.2.3" << 1.2;
    // Reading stops at the e. A usual conversion to double would give 1000.
    QTest::newRow("no exponent") << "1e3" << 1.0;
    QTest::newRow("comma is not a point") << "1,5" << 1.0;
    // An Arabic digit three; Unicode counts it as a digit, but only 0 to 9 count here.
    QTest::newRow("only ASCII digits") << QStringLiteral("\u0663") << 0.0;
    QTest::newRow("full-width digits") << QStringLiteral("\uFF11\uFF12") << 0.0;
    // More than 32 bits can hold, so the value must not pass through an int on the way.
    QTest::newRow("long number") << "123456789012" << 123456789012.0;
}

void TestTypedNumber::leadingNumberReads()
{
    QFETCH(QString, text);
    QFETCH(double, expected);
    QCOMPARE(leadingNumber(text), expected);
}

void TestTypedNumber::leadingNumberIgnoresTheUsersLocale()
{
    // A German user's decimal comma must not turn '1.5' into 15 or 1.
    const QLocale previous;
    // Here the comma is the decimal sign and the point separates groups, so any use of the default
    // locale would show in the result.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const double value = leadingNumber(u"1.5");
    // Put back before the comparison, which returns on failure and would leave the later tests in
    // the German locale.
    QLocale::setDefault(previous);
    QCOMPARE(value, 1.5);
}

void TestTypedNumber::roundHalfEvenRounds_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("expected");

    // A value exactly halfway goes to the even neighbour: 0.5 and 2.5 go down to 0 and 2, while
    // 1.5 and 3.5 go up to 2 and 4.
    QTest::newRow(".5 to even 0") << 0.5 << 0.0;
    QTest::newRow(".6 up") << 0.6 << 1.0;
    QTest::newRow(".4 down") << 0.4 << 0.0;
    QTest::newRow("1.5 to even 2") << 1.5 << 2.0;
    QTest::newRow("2.5 to even 2") << 2.5 << 2.0;
    QTest::newRow("3.5 to even 4") << 3.5 << 4.0;
    QTest::newRow("254.5 to even 254") << 254.5 << 254.0;
    QTest::newRow("255.5 to even 256") << 255.5 << 256.0;
    QTest::newRow("whole stays") << 7.0 << 7.0;
    QTest::newRow("-0.4 to 0") << -0.4 << 0.0;
    // Zero and minus zero compare as equal, so the sign of a zero result is not checked here.
    QTest::newRow("-0.5 to 0") << -0.5 << 0.0;
    QTest::newRow("-0.6 to -1") << -0.6 << -1.0;
    QTest::newRow("-1.5 to even -2") << -1.5 << -2.0;
    QTest::newRow("-2.5 to even -2") << -2.5 << -2.0;
}

void TestTypedNumber::roundHalfEvenRounds()
{
    QFETCH(double, value);
    QFETCH(double, expected);
    QCOMPARE(roundHalfEven(value), expected);
}

void TestTypedNumber::typedByteConverts_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("expected"); // -1: no byte

    QTest::newRow("00") << "00" << 0;
    QTest::newRow("99") << "99" << 99;
    QTest::newRow("'.5' gives 0") << ".5" << 0;
    QTest::newRow("'.6' gives 1") << ".6" << 1;
    QTest::newRow("'7.' gives 7") << "7." << 7;
    // Rounded by the same rule as above: 1.5 and 2.5 both give 2.
    QTest::newRow("'1.5' gives 2") << "1.5" << 2;
    QTest::newRow("'2.5' gives 2") << "2.5" << 2;
    QTest::newRow("no number gives 0") << "ab" << 0;
    QTest::newRow("'-0' is 0") << "-0" << 0;
    QTest::newRow("'-0.4' rounds to 0") << "-0.4" << 0;
    QTest::newRow("'-0.5' rounds to 0") << "-0.5" << 0;
    // The range is judged after rounding: -0.5 becomes 0 and passes, while -0.6 becomes -1 and
    // gives no byte.
    QTest::newRow("'-0.6' is negative") << "-0.6" << -1;
    QTest::newRow("'-1' is negative") << "-1" << -1;
    QTest::newRow("'-9' is negative") << "-9" << -1;
    QTest::newRow("255 is the top") << "255" << 255;
    QTest::newRow("'255.4' rounds to 255") << "255.4" << 255;
    // Halfway between 255 and 256, it goes to the even 256 and so leaves the range, although 255.4
    // still fits.
    QTest::newRow("'255.5' rounds past a byte") << "255.5" << -1;
    QTest::newRow("256 is too big") << "256" << -1;
}

void TestTypedNumber::typedByteConverts()
{
    QFETCH(QString, field);
    QFETCH(int, expected);
    const std::optional<int> byte = typedByte(field);
    if (expected < 0) {
        // The message may be put together even when the check passes, that is, when byte is empty;
        // value_or() allows that where *byte would not.
        QVERIFY2(!byte, qPrintable(QStringLiteral("gave %1").arg(byte.value_or(-1))));
    } else {
        // Returns on failure, so the line below never looks into an empty optional.
        QVERIFY(byte.has_value());
        QCOMPARE(*byte, expected);
    }
}

QTEST_APPLESS_MAIN(TestTypedNumber)
#include "test_typednumber.moc"
