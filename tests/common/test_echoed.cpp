// SPDX-License-Identifier: MIT
#include "common/echoed.h"

#include <QTest>

// Checks how hv::echoed() prepares foreign text for a message: control characters and direction
// marks become visible escapes, other letters stay, and long text is cut. Each row gives a value
// and the exact text expected for it.
class TestEchoed : public QObject
{
    Q_OBJECT
private slots:
    void echoedValues_data();
    void echoedValues();
};

void TestEchoed::echoedValues_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("shown");

    QTest::newRow("plain text stays") << "/run/chrony.horavane3.sock"
                                      << "/run/chrony.horavane3.sock";
    QTest::newRow("a line break would forge a second journal line") << "com3\nhoravane3: stopped"
                                                                    << "com3\\nhoravane3: stopped";
    QTest::newRow("an escape sequence would drive the terminal")
        << QStringLiteral("A\x1B[2JB") << "A\\x1B[2JB";
    // The length is given because the NUL would otherwise end the string after the a; the eight
    // characters include it.
    QTest::newRow("NUL, tab, CR and DEL")
        << QString::fromLatin1("a\0b\tc\rd\x7F", 8) << "a\\x00b\\tc\\rd\\x7F";
    QTest::newRow("a C1 control") << QString(QChar(0x9B)) << "\\x9B";
    QTest::newRow("a mark that reverses what follows")
        << QStringLiteral("log\u202Egol.txt") << "log\\u{202E}gol.txt";
    QTest::newRow("letters of other scripts stay")
        << QStringLiteral("Zeitzone Ü ¼ 時") << QStringLiteral("Zeitzone Ü ¼ 時");
    QTest::newRow("at the limit, whole")
        << QString(80, QLatin1Char('x')) << QString(80, QLatin1Char('x'));
    // The first 80 characters stay; the number names the full length, not what was cut off.
    QTest::newRow("past it, cut and its length said")
        << QString(5000, QLatin1Char('x'))
        << QString(80, QLatin1Char('x')) + QStringLiteral("\u2026 (5000 characters)");
    // Two QChars in UTF-16: the pair must come through whole, not as two escapes.
    QTest::newRow("a character outside the BMP counts once")
        << QStringLiteral("\U0001F552") << QStringLiteral("\U0001F552");
}

void TestEchoed::echoedValues()
{
    QFETCH(QString, value);
    QFETCH(QString, shown);
    QCOMPARE(hv::echoed(value), shown);
}

QTEST_APPLESS_MAIN(TestEchoed)
#include "test_echoed.moc"
