// SPDX-License-Identifier: MIT
#include "intake/statelook.h"

#include <QSet>
#include <QTest>

using namespace hv::intake;
using namespace std::chrono_literals;

Q_DECLARE_METATYPE(hv::intake::ClockState)
Q_DECLARE_METATYPE(hv::intake::StateShape)

// How each of the intake's states shows across a room: word, colour and shape.
class TestStateLook : public QObject
{
    Q_OBJECT
private slots:
    void eachState_data();
    void eachState();
    void noTwoStatesLookAlike();
    void textsReadOnTheBackground_data();
    void textsReadOnTheBackground();
    void heldBackSaysWhyAndHowLong_data();
    void heldBackSaysWhyAndHowLong();
};

void TestStateLook::eachState_data()
{
    QTest::addColumn<ClockState>("state");
    QTest::addColumn<QString>("word");
    QTest::addColumn<uint>("rgb");
    QTest::addColumn<StateShape>("shape");
    QTest::addColumn<bool>("time"); // the clock's time is shown, not dashes

    QTest::newRow("no port") << ClockState::NoPort << "PORT CLOSED" << 0xB0B0B0u << StateShape::Dash
                             << false;
    QTest::newRow("waiting") << ClockState::Waiting << "WAITING" << 0x60B0FFu << StateShape::Ring
                             << false;
    QTest::newRow("confirmed") << ClockState::Confirmed << "CONFIRMED" << 0x30E060u
                               << StateShape::Disc << true;
    QTest::newRow("unconfirmed") << ClockState::Unconfirmed << "UNCONFIRMED" << 0xFFE040u
                                 << StateShape::Triangle << true;
    QTest::newRow("held back") << ClockState::HeldBack << "HELD BACK" << 0xFF9A20u
                               << StateShape::Pause << true;
    QTest::newRow("no signal") << ClockState::NoSignal << "NO SIGNAL" << 0xFF4848u
                               << StateShape::Square << false;
    QTest::newRow("port lost") << ClockState::PortLost << "PORT LOST" << 0xFF4848u
                               << StateShape::Cross << false;
}

void TestStateLook::eachState()
{
    QFETCH(ClockState, state);
    QFETCH(QString, word);
    QFETCH(uint, rgb);
    QFETCH(StateShape, shape);
    QFETCH(bool, time);
    const StateLook look = stateLook(state);
    // The word is the intake's own, the one the panel's displays show.
    QCOMPARE(look.word, stateWord(state));
    QCOMPARE(look.word, word);
    QCOMPARE(look.rgb, rgb);
    QCOMPARE(look.shape, shape);
    QCOMPARE(showsTime(state), time);
    // Read at five metres: at least 6:1 on the black behind it (WCAG's large-text AAA is 4.5).
    QVERIFY2(contrastRatio(look.rgb, WallBackground) >= 6.0,
             qPrintable(QString::number(contrastRatio(look.rgb, WallBackground))));
}

void TestStateLook::noTwoStatesLookAlike()
{
    // Never by colour alone: each state has a shape and a word no other has, so two states of
    // one colour (or colours a reader cannot tell apart) still differ.
    QSet<int> shapes;
    QSet<QString> words;
    const ClockState all[] = {ClockState::NoPort,      ClockState::Waiting,  ClockState::Confirmed,
                              ClockState::Unconfirmed, ClockState::HeldBack, ClockState::NoSignal,
                              ClockState::PortLost};
    for (const ClockState state : all) {
        shapes << static_cast<int>(stateLook(state).shape);
        words << stateLook(state).word;
    }
    QCOMPARE(shapes.size(), 7);
    QCOMPARE(words.size(), 7);
    // The all-is-well colour is never the colour of a state that needs someone.
    for (const ClockState state : all) {
        if (state != ClockState::Confirmed)
            QVERIFY(stateLook(state).rgb != stateLook(ClockState::Confirmed).rgb);
    }
}

void TestStateLook::textsReadOnTheBackground_data()
{
    QTest::addColumn<uint>("rgb");
    QTest::addColumn<double>("least");
    QTest::newRow("live time") << uint(WallLiveText) << 15.0;
    QTest::newRow("dashes for no time") << uint(WallStaleText) << 6.0;
    QTest::newRow("detail and small print") << uint(WallSmallText) << 10.0;
}

void TestStateLook::textsReadOnTheBackground()
{
    QFETCH(uint, rgb);
    QFETCH(double, least);
    QVERIFY2(contrastRatio(rgb, WallBackground) >= least,
             qPrintable(QString::number(contrastRatio(rgb, WallBackground))));
    // The dashes must not pass for the live time.
    QVERIFY(contrastRatio(WallLiveText, WallStaleText) >= 2.0);
}

void TestStateLook::heldBackSaysWhyAndHowLong_data()
{
    QTest::addColumn<ClockState>("state");
    QTest::addColumn<QString>("why");
    QTest::addColumn<int>("heldFor");
    QTest::addColumn<int>("mustHold"); // -1: no bound known
    QTest::addColumn<QString>("detail");

    const QString jumped = QStringLiteral("the clock jumped +32.000 s at 14:07:06");
    QTest::newRow("why, for how long, of how long")
        << ClockState::HeldBack << jumped << 12 << 2400
        << jumped + QStringLiteral("; held back 12 s of at most 40 min 00 s");
    QTest::newRow("no bound known")
        << ClockState::HeldBack << jumped << 0 << -1 << jumped + QStringLiteral("; held back 0 s");
    QTest::newRow("minutes and seconds") << ClockState::HeldBack << QString() << 245 << 2400
                                         << "held back 4 min 05 s of at most 40 min 00 s";
    QTest::newRow("just under two minutes")
        << ClockState::HeldBack << QString() << 119 << -1 << "held back 119 s";
    // Only a held-back time has a detail, whatever else the status carries.
    QTest::newRow("confirmed") << ClockState::Confirmed << jumped << 12 << 2400 << QString();
    QTest::newRow("no signal") << ClockState::NoSignal << QString() << 0 << -1 << QString();
}

void TestStateLook::heldBackSaysWhyAndHowLong()
{
    QFETCH(ClockState, state);
    QFETCH(QString, why);
    QFETCH(int, heldFor);
    QFETCH(int, mustHold);
    QFETCH(QString, detail);
    ClockStatus status;
    status.state = state;
    status.why = why;
    status.heldFor = std::chrono::seconds(heldFor);
    if (mustHold >= 0)
        status.mustHold = std::chrono::seconds(mustHold);
    QCOMPARE(stateDetail(status), detail);
}

QTEST_GUILESS_MAIN(TestStateLook)
#include "test_statelook.moc"
