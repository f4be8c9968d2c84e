// SPDX-License-Identifier: MIT
#include "simoptions.h"

#include <QCommandLineParser>
#include <QMap>
#include <QTest>

using hv::clocksim::SimOptions;

namespace {

// The options a command line gives, or the problem the program would end with.
std::optional<SimOptions> parsed(const QStringList &args, QString *error)
{
    QCommandLineParser parser;
    // The options have to be declared before parse() runs, or parse() would reject them as
    // unknown.
    hv::clocksim::declareOptions(parser);
    // parse() takes the first list element as the program name, so one is put in front; without it
    // the first option would be skipped. Unlike process(), parse() returns false on a bad command
    // line instead of ending the program, so a test can look at the text.
    if (!parser.parse(QStringList{QStringLiteral("horavane3-clocksim")} + args)) {
        *error = parser.errorText();
        // An empty result with the text in *error is how both stages fail: this one for options Qt
        // can't match, readOptions() for values out of range.
        return std::nullopt;
    }
    return hv::clocksim::readOptions(parser, error);
}

// The quotes keep an empty string apart from an unset one: "" becomes '' while no value becomes
// none. The row with an empty device path depends on this.
QString text(const std::optional<QString> &value)
{
    return value ? QStringLiteral("'%1'").arg(*value) : QStringLiteral("none");
}

// Every value a run is given, by name, so that an option read into the wrong place shows.
QMap<QString, QString> fields(const SimOptions &o)
{
    // A generic lambda, so QString::number is chosen by the type of each field. Doubles come out
    // with up to six significant digits and no trailing zeros: 0.125 stays 0.125, 1.0 becomes 1,
    // and rounding noise in 60/100 doesn't show.
    const auto number = [](auto v) { return QString::number(v); };
    const auto yes = [](bool v) { return v ? QStringLiteral("yes") : QStringLiteral("no"); };
    const auto &f = o.faults;
    // The tests compare these maps instead of SimOptions itself, so a field without an entry here
    // goes unchecked. A new entry also has to be added to the expected map of
    // withoutOptionsTheFactoryClockOnAPty(), which lists the whole set of keys.
    return {
        {"device", text(o.device)},
        {"com", o.com ? QString::number(*o.com) : QStringLiteral("none")},
        {"model", number(o.model)},
        {"seed", QString::number(o.seed)},
        {"log", text(o.logFile)},
        {"log time frames", yes(o.logTimeFrames)},
        {"drop", number(f.dropShare)},
        {"corrupt", number(f.corruptShare)},
        {"garbage", number(f.garbageShare)},
        {"split", yes(f.split)},
        {"merge", number(f.mergeFrames)},
        {"silent", yes(f.silent)},
        {"unfit dumps", yes(f.unfitDumps)},
        {"no fix", yes(f.noFix)},
        {"stuck byte", number(f.stuckByte)},
        {"stuck mask", number(f.stuckMask)},
        {"stuck at one", yes(f.stuckAtOne)},
        {"stuck after", number(f.stuckAfterSeconds)},
        {"jump after", number(f.jumpAfterSeconds)},
        {"jump by ms", QString::number(f.jumpByMs)},
        {"stall", number(f.stallShare)},
        {"stall min", number(f.stallMinMs)},
        {"stall max", number(f.stallMaxMs)},
        {"offset ms", QString::number(o.offsetMs)},
        {"stuck setting",
         o.stuckSetting
             ? QStringLiteral("%1=%2").arg(o.stuckSetting->name).arg(o.stuckSetting->value)
             : QStringLiteral("none")},
        {"vanish after", number(o.vanishAfterSeconds)},
        {"vanish for", number(o.vanishForSeconds)},
    };
}

// The whole argument is quoted back, not just the part at fault: 6:0x20:2 appears in full although
// only the last part is wrong.
QString stuckBitWants(const QString &value)
{
    return QStringLiteral("--stuck-bit wants BYTE:MASK[:0|1], a position 1..12, bits 1..0xFF and "
                          "the value they stick at (6:0x20, 11:0x08:0), not '%1'")
        .arg(value);
}

QString stallWants(const QString &value)
{
    return QStringLiteral("--stall wants PERCENT[:MIN-MAX], a percentage 0..100 and milliseconds "
                          "0..900 (60, 30:30-500), not '%1'")
        .arg(value);
}

// Shared by --offset and the move in --jump-after. For the latter only the part after the colon is
// quoted, so 60:x gives 'x', while jumpWants() quotes the argument whole. Passing both strings to
// one arg() call fills them in a single pass, so a percent sign in the option text can't be taken
// for a second placeholder.
QString secondsWant(const QString &option, const QString &value)
{
    return QStringLiteral("--%1 wants seconds within +-316224000, a fraction and a sign allowed "
                          "(-30.4), not '%2'")
        .arg(option, value);
}

QString jumpWants(const QString &value)
{
    return QStringLiteral("--jump-after wants SECONDS:BY, whole seconds from the first frame and "
                          "the move in seconds (60:1.5), not '%1'")
        .arg(value);
}

} // namespace

using Fields = QMap<QString, QString>;
// addColumn and QFETCH carry the map through QVariant, which needs the type declared. The alias is
// required because the comma in QMap<QString, QString> would split the macro's argument in two,
// and the macro has to stand outside any namespace.
Q_DECLARE_METATYPE(Fields)

// clocksim's command line read into a run's options, apart from running it.
class TestClocksimOptions : public QObject
{
    Q_OBJECT
private slots:
    void withoutOptionsTheFactoryClockOnAPty();
    // Qt Test pairs a slot with the one of the same name plus _data: it runs the _data slot first,
    // then the test once for each row. Renaming one without the other breaks the pair.
    void eachOptionReachesItsValue_data();
    void eachOptionReachesItsValue();
    void wrongOptionsAreRefusedInTheirWords_data();
    void wrongOptionsAreRefusedInTheirWords();
};

// Spells the defaults out as literals. eachOptionReachesItsValue() starts from SimOptions{}
// instead, so a changed default in the struct would pass there and is caught only here.
void TestClocksimOptions::withoutOptionsTheFactoryClockOnAPty()
{
    QString error;
    const std::optional<SimOptions> options = parsed({}, &error);
    // A failed QVERIFY2 leaves the function, so *options below is reached only when there is a
    // value.
    QVERIFY2(options, qPrintable(error));
    // Not all defaults are zero. A jump may be asked for at second 0, so -1 stands for no jump.
    // The stuck value is one, which is what --stuck-bit without its third part keeps, and the
    // stall range 30 to 500 is already set although the stall share is 0.
    const Fields expected{
        {"device", "none"},
        {"com", "none"},
        {"model", "0"},
        {"seed", "1"},
        {"log", "none"},
        {"log time frames", "no"},
        {"drop", "0"},
        {"corrupt", "0"},
        {"garbage", "0"},
        {"split", "no"},
        {"merge", "1"},
        {"silent", "no"},
        {"unfit dumps", "no"},
        {"no fix", "no"},
        {"stuck byte", "0"},
        {"stuck mask", "0"},
        {"stuck at one", "yes"},
        {"stuck after", "0"},
        {"jump after", "-1"},
        {"jump by ms", "0"},
        {"stall", "0"},
        {"stall min", "30"},
        {"stall max", "500"},
        {"offset ms", "0"},
        {"stuck setting", "none"},
        {"vanish after", "0"},
        {"vanish for", "5"},
    };
    QCOMPARE(fields(*options), expected);
}

void TestClocksimOptions::eachOptionReachesItsValue_data()
{
    QTest::addColumn<QStringList>("args");
    // Only the differences are listed, yet the whole map is compared, so an option that also
    // disturbs another value fails its row.
    QTest::addColumn<Fields>("changed"); // the values that differ from a run without options

    QTest::newRow("com") << QStringList{"--com", "3"} << Fields{{"com", "3"}};
    // 50 is also the upper end of the range; 51 is among the refused values.
    QTest::newRow("com 50, written with =") << QStringList{"--com=50"} << Fields{{"com", "50"}};
    QTest::newRow("device") << QStringList{"--device", "/dev/ttyUSB0"}
                            << Fields{{"device", "'/dev/ttyUSB0'"}};
    // An empty path is still a device asked for: opening it fails and says so.
    QTest::newRow("device, empty") << QStringList{"--device", ""} << Fields{{"device", "''"}};
    QTest::newRow("model") << QStringList{"--model", "3"} << Fields{{"model", "3"}};
    QTest::newRow("the last of two")
        << QStringList{"--model", "3", "--model", "1"} << Fields{{"model", "1"}};
    // 4294967295 is 2^32 - 1. One more is refused, not wrapped round to 0.
    QTest::newRow("seed, the largest")
        << QStringList{"--seed", "4294967295"} << Fields{{"seed", "4294967295"}};
    QTest::newRow("log") << QStringList{"--log", "/tmp/clocksim.log", "--log-time-frames"}
                         << Fields{{"log", "'/tmp/clocksim.log'"}, {"log time frames", "yes"}};
    // Percentages are stored as shares, divided by 100: 12.5 gives 0.125 and 100 gives 1, the
    // upper end. Three different numbers make a swap between the fields visible.
    QTest::newRow("shares of bytes and frames")
        << QStringList{"--drop", "12.5", "--corrupt", "2", "--garbage", "100"}
        << Fields{{"drop", "0.125"}, {"corrupt", "0.02"}, {"garbage", "1"}};
    QTest::newRow("writes") << QStringList{"--split", "--merge", "10"}
                            << Fields{{"split", "yes"}, {"merge", "10"}};
    QTest::newRow("silence and unfit dumps")
        << QStringList{"--silent", "--unfit-dumps", "--no-fix"}
        << Fields{{"silent", "yes"}, {"unfit dumps", "yes"}, {"no fix", "yes"}};
    // The mask is given in hexadecimal but shown in decimal, 0x20 as 32. With no third part the
    // bit sticks at one, the default, so that field isn't listed. 864000 is the largest
    // --stuck-after accepted.
    QTest::newRow("stuck bit at 1, later")
        << QStringList{"--stuck-bit", "6:0x20", "--stuck-after", "864000"}
        << Fields{{"stuck byte", "6"}, {"stuck mask", "32"}, {"stuck after", "864000"}};
    QTest::newRow("stuck bit at 0")
        << QStringList{"--stuck-bit", "11:0x08:0"}
        << Fields{{"stuck byte", "11"}, {"stuck mask", "8"}, {"stuck at one", "no"}};
    // The value begins with a dash but follows an option that takes a value, so it is read as that
    // value and not as another option. Seconds become milliseconds: -30.4 * 1000 = -30400.
    QTest::newRow("offset with a fraction")
        << QStringList{"--offset", "-30.4"} << Fields{{"offset ms", "-30400"}};
    QTest::newRow("offset with a sign")
        << QStringList{"--offset", "+2"} << Fields{{"offset ms", "2000"}};
    // The two halves keep different units: the start stays in whole seconds, 60, while the move
    // becomes milliseconds, 1.5 * 1000 = 1500.
    QTest::newRow("jump") << QStringList{"--jump-after", "60:1.5"}
                          << Fields{{"jump after", "60"}, {"jump by ms", "1500"}};
    // 0 is a real start time here, distinct from the default of -1, and the move may be negative:
    // -0.25 s is -250 ms.
    QTest::newRow("jump back at once") << QStringList{"--jump-after", "0:-0.25"}
                                       << Fields{{"jump after", "0"}, {"jump by ms", "-250"}};
    // A percentage alone leaves the range at its defaults of 30 and 500 ms, so only the share
    // changes.
    QTest::newRow("stall, the usual range")
        << QStringList{"--stall", "60"} << Fields{{"stall", "0.6"}};
    // Takes both ends of the allowed range, 0 and 900, so a limit that wrongly excluded its own
    // end would show.
    QTest::newRow("stall, a range of its own")
        << QStringList{"--stall", "30:0-900"}
        << Fields{{"stall", "0.3"}, {"stall min", "0"}, {"stall max", "900"}};
    QTest::newRow("stuck setting") << QStringList{"--stuck-setting", "relay3-second=6"}
                                   << Fields{{"stuck setting", "relay3-second=6"}};
    // 0 is allowed for --vanish-for and has to replace the default of 5; --vanish-after starts at
    // 1.
    QTest::newRow("vanish") << QStringList{"--vanish-after", "100", "--vanish-for", "0"}
                            << Fields{{"vanish after", "100"}, {"vanish for", "0"}};
}

void TestClocksimOptions::eachOptionReachesItsValue()
{
    QFETCH(QStringList, args);
    QFETCH(Fields, changed);
    QString error;
    const std::optional<SimOptions> options = parsed(args, &error);
    QVERIFY2(options, qPrintable(error));
    Fields expected = fields(SimOptions{});
    for (auto it = changed.cbegin(); it != changed.cend(); ++it) {
        // operator[] would silently insert a misspelt key, and the comparison would then fail
        // without saying why. This check names the key first.
        QVERIFY2(expected.contains(it.key()), qPrintable(it.key()));
        expected[it.key()] = it.value();
    }
    QCOMPARE(fields(*options), expected);
}

// The texts are compared in full, so rewording a message in the program means changing it here
// too.
void TestClocksimOptions::wrongOptionsAreRefusedInTheirWords_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("error");

    QTest::newRow("model 8") << QStringList{"--model", "8"}
                             << "--model wants a whole number 0..7, not '8'";
    QTest::newRow("model of words")
        << QStringList{"--model", "x"} << "--model wants a whole number 0..7, not 'x'";
    // This text and the one for an unknown option come from QCommandLineParser itself, by way of
    // errorText(); the program's own checks aren't reached.
    QTest::newRow("model without its value")
        << QStringList{"--model"} << "Missing value after '--model'.";
    QTest::newRow("unknown option") << QStringList{"--bogus"} << "Unknown option 'bogus'.";
    QTest::newRow("seed below 0") << QStringList{"--seed", "-1"}
                                  << "--seed wants a whole number, not '-1'";
    QTest::newRow("seed past 32 bits")
        << QStringList{"--seed", "4294967296"} << "--seed wants a whole number, not '4294967296'";
    QTest::newRow("drop 150%") << QStringList{"--drop", "150"}
                               << "--drop wants a percentage 0..100, not '150'";
    QTest::newRow("corrupt below 0")
        << QStringList{"--corrupt", "-1"} << "--corrupt wants a percentage 0..100, not '-1'";
    QTest::newRow("garbage past 100%")
        << QStringList{"--garbage", "100.5"} << "--garbage wants a percentage 0..100, not '100.5'";
    QTest::newRow("merge 0") << QStringList{"--merge", "0"}
                             << "--merge wants a whole number 1..10, not '0'";
    QTest::newRow("merge 2.5") << QStringList{"--merge", "2.5"}
                               << "--merge wants a whole number 1..10, not '2.5'";
    // Each value breaks one rule: positions 13 and 0 lie outside 1..12, 6 has no mask, mask 0
    // names no bit, 0x100 is above 0xFF, 2 is neither 0 nor 1, and the last has a fourth part.
    for (const char *bit : {"13:0x20", "0:1", "6", "6:0", "6:0x100", "6:0x20:2", "6:0x20:1:1"})
        QTest::addRow("stuck bit %s", bit)
            << QStringList{"--stuck-bit", bit} << stuckBitWants(QLatin1String(bit));
    QTest::newRow("stuck after below 0")
        << QStringList{"--stuck-after", "-1"}
        << "--stuck-after wants a whole number 0..864000, not '-1'";
    QTest::newRow("offset of words")
        << QStringList{"--offset", "soon"} << secondsWant("offset", "soon");
    // The limit holds for the size of the number on either side of zero: 347155200 is more than
    // 316224000.
    QTest::newRow("offset of eleven years")
        << QStringList{"--offset", "-347155200"} << secondsWant("offset", "-347155200");
    QTest::newRow("jump without its move") << QStringList{"--jump-after", "60"} << jumpWants("60");
    QTest::newRow("jump before the start")
        << QStringList{"--jump-after", "-1:1"} << jumpWants("-1:1");
    // The start, 60, is valid, so the complaint concerns the move alone and uses the wording for
    // seconds.
    QTest::newRow("jump of words")
        << QStringList{"--jump-after", "60:x"} << secondsWant("jump-after", "x");
    QTest::newRow("stall of a second")
        << QStringList{"--stall", "30:30-1000"} << stallWants("30:30-1000");
    QTest::newRow("stall of 120%") << QStringList{"--stall", "120"} << stallWants("120");
    // Both numbers lie within 0..900; it is their order that is refused.
    QTest::newRow("stall, range upside down")
        << QStringList{"--stall", "30:500-30"} << stallWants("30:500-30");
    QTest::newRow("stall, no upper end") << QStringList{"--stall", "30:-5"} << stallWants("30:-5");
    // This message differs in form: it names the setting and that setting's own range, here six
    // bits, 0 to 63.
    QTest::newRow("stuck setting past its bits")
        << QStringList{"--stuck-setting", "relay3-second=64"}
        << "--stuck-setting: relay3-second holds a whole number 0..63, not '64'";
    QTest::newRow("vanish after 0") << QStringList{"--vanish-after", "0"}
                                    << "--vanish-after wants a whole number 1..86400, not '0'";
    QTest::newRow("vanish for a day and more")
        << QStringList{"--vanish-for", "86401"}
        << "--vanish-for wants a whole number 0..86400, not '86401'";
    QTest::newRow("com 51") << QStringList{"--com", "51"}
                            << "--com wants a whole number 1..50, not '51'";
    QTest::newRow("com with device")
        << QStringList{"--com", "3", "--device", "/dev/null"}
        << "--com links a pseudo-terminal; it does not go with --device";
    // Of two faults the first the program checks is said, whatever their order on the line.
    QTest::newRow("com with device before a bad model")
        << QStringList{"--model", "8", "--com", "0", "--device", "/dev/null"}
        << "--com links a pseudo-terminal; it does not go with --device";
    QTest::newRow("model before drop") << QStringList{"--drop", "150", "--model", "8"}
                                       << "--model wants a whole number 0..7, not '8'";
    // 0 is outside the 1..50 of --com, yet --vanish-for is reported. Together with the row where
    // the clash with --device comes before a bad model, this fixes the two checks on --com at
    // different points: the clash early, the number late.
    QTest::newRow("com's number last") << QStringList{"--com", "0", "--vanish-for", "-1"}
                                       << "--vanish-for wants a whole number 0..86400, not '-1'";
    QTest::newRow("stuck bit before stuck after")
        << QStringList{"--stuck-after", "-1", "--stuck-bit", "0:0"} << stuckBitWants("0:0");
}

void TestClocksimOptions::wrongOptionsAreRefusedInTheirWords()
{
    QFETCH(QStringList, args);
    QFETCH(QString, error);
    QString said;
    const std::optional<SimOptions> options = parsed(args, &said);
    // A text alone isn't enough: the program has to give no options as well. As said starts empty
    // and the rows all expect words, a refusal without a message fails too.
    QVERIFY(!options);
    QCOMPARE(said, error);
}

// Supplies main() with a QCoreApplication, so no display is needed. The .moc include has to follow
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestClocksimOptions)
#include "test_clocksim_options.moc"
