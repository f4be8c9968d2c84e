// SPDX-License-Identifier: MIT
#include "panel/accessroles.h"
#include "panel/questionbar.h"

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using hv::panel::QuestionBar;

namespace {

const QString Jump = QStringLiteral("The clock's time jumped +1.000 s at 03:40:12.");
const QString Zones = QStringLiteral("The clock reports 09:07:01; the PC is 5 h 00 min ahead.");
const QString SetNow = QStringLiteral("&Set the PC clock now");
const QString Wait = QStringLiteral("&Wait until it holds");

// A window with a field the user is typing in and the bar below it, as the panel has them.
struct Window
{
    QWidget window;
    QLineEdit *field = new QLineEdit(&window);
    QuestionBar *bar = new QuestionBar(&window);
    QStringList answeredTo; // the question shown when each answer came
    QList<bool> answers;

    Window()
    {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(field);
        layout->addWidget(bar);
        field->setObjectName(QStringLiteral("field"));
        QObject::connect(bar, &QuestionBar::answered, bar, [this](bool accepted) {
            answeredTo << bar->textLabel()->text();
            answers << accepted;
        });
    }
    bool show()
    {
        window.show();
        window.activateWindow();
        return QTest::qWaitForWindowActive(&window);
    }
};

} // namespace

// The question bar as the user meets it: answered by mouse and keyboard, never by a key meant
// for something else, and never by a click aimed at what stood there before.
class QuestionBarTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { hv::panel::installAccessibleRoles(); }
    void answers_data();
    void answers();
    void neverTakesTheFocusAndTabReachesIt();
    void screenReadersCanReadIt();
};

void QuestionBarTest::answers_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("count"); // answers given
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("question"); // the one shown when it was answered

    QTest::newRow("click the first") << "click accept" << 1 << true << Jump;
    QTest::newRow("click the second") << "click decline" << 1 << false << Jump;
    QTest::newRow("Enter on the first") << "enter on accept" << 1 << true << Jump;
    QTest::newRow("Space on the first") << "space on accept" << 1 << true << Jump;
    QTest::newRow("Enter on the second") << "enter on decline" << 1 << false << Jump;
    QTest::newRow("Enter on the text gives the default") << "enter on text" << 1 << false << Jump;
    QTest::newRow("Escape on the text") << "escape on text" << 1 << false << Jump;
    QTest::newRow("Escape on the first button") << "escape on accept" << 1 << false << Jump;
    QTest::newRow("Alt+S from the field") << "alt+s" << 1 << true << Jump;
    QTest::newRow("Alt+W from the field") << "alt+w" << 1 << false << Jump;
    QTest::newRow("Enter in the field answers nothing") << "enter in field" << 0 << false << "";
    QTest::newRow("Escape in the field answers nothing") << "escape in field" << 0 << false << "";
    QTest::newRow("a click before it settled") << "click unsettled" << 0 << false << "";
    QTest::newRow("Alt+S before it settled") << "alt+s unsettled" << 0 << false << "";
    QTest::newRow("closing the window") << "close window" << 0 << false << "";
    QTest::newRow("a click after it was withdrawn") << "click withdrawn" << 0 << false << "";
    QTest::newRow("a click as the question changed") << "click changed" << 0 << false << "";
    QTest::newRow("a click once the new question settled")
        << "click changed, settled" << 1 << true << Zones;
}

void QuestionBarTest::answers()
{
    QFETCH(QString, action);
    QFETCH(int, count);
    QFETCH(bool, accepted);
    QFETCH(QString, question);
    Window w;
    QVERIFY(w.show());
    w.field->setFocus();
    w.bar->ask(Jump, SetNow, Wait);
    QVERIFY(w.bar->asking());
    if (!action.contains(QLatin1String("unsettled")))
        w.bar->settle();

    QPushButton *accept = w.bar->acceptButton();
    QPushButton *decline = w.bar->declineButton();
    const auto key = [](QWidget *on, Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        on->setFocus();
        QTest::keyClick(on, k, m);
    };
    if (action == QLatin1String("click accept"))
        QTest::mouseClick(accept, Qt::LeftButton);
    else if (action == QLatin1String("click decline"))
        QTest::mouseClick(decline, Qt::LeftButton);
    else if (action == QLatin1String("enter on accept"))
        key(accept, Qt::Key_Return);
    else if (action == QLatin1String("space on accept"))
        key(accept, Qt::Key_Space);
    else if (action == QLatin1String("enter on decline"))
        key(decline, Qt::Key_Enter, Qt::KeypadModifier);
    else if (action == QLatin1String("enter on text"))
        key(w.bar->textLabel(), Qt::Key_Return);
    else if (action == QLatin1String("escape on text"))
        key(w.bar->textLabel(), Qt::Key_Escape);
    else if (action == QLatin1String("escape on accept"))
        key(accept, Qt::Key_Escape);
    else if (action == QLatin1String("alt+s") || action == QLatin1String("alt+s unsettled"))
        key(w.field, Qt::Key_S, Qt::AltModifier);
    else if (action == QLatin1String("alt+w"))
        key(w.field, Qt::Key_W, Qt::AltModifier);
    else if (action == QLatin1String("enter in field"))
        key(w.field, Qt::Key_Return);
    else if (action == QLatin1String("escape in field"))
        key(w.field, Qt::Key_Escape);
    else if (action == QLatin1String("click unsettled"))
        accept->click();
    else if (action == QLatin1String("close window"))
        w.window.close();
    else if (action == QLatin1String("click withdrawn")) {
        w.bar->withdraw();
        accept->click();
    } else if (action.startsWith(QLatin1String("click changed"))) {
        w.bar->ask(Zones, QStringLiteral("&Set the PC clock"), QStringLiteral("&Leave it"));
        if (action.endsWith(QLatin1String("settled")))
            w.bar->settle();
        accept->click();
    } else {
        QFAIL(qPrintable(QStringLiteral("no such action: ") + action));
    }
    // A mnemonic presses its button at once and clicks it a moment later, as Qt animates it.
    if (action.startsWith(QLatin1String("alt+"))) {
        QPushButton *pressed = action == QLatin1String("alt+w") ? decline : accept;
        QCOMPARE(pressed->isDown(), count == 1);
        if (count == 1)
            QVERIFY(QTest::qWaitFor([&] { return !w.answers.isEmpty(); }, 5000));
    }

    QCOMPARE(w.answers.size(), count);
    if (count == 1) {
        QCOMPARE(w.answers[0], accepted);
        QVERIFY2(w.answeredTo[0].startsWith(question), qPrintable(w.answeredTo[0]));
        // Answered, it is gone.
        QVERIFY(!w.bar->asking());
        QVERIFY(w.bar->isHidden());
    } else {
        QVERIFY(w.bar->asking() || action == QLatin1String("click withdrawn"));
    }
}

// A question that appears while the user types takes nothing from them; Tab reaches its text,
// then its answers.
void QuestionBarTest::neverTakesTheFocusAndTabReachesIt()
{
    Window w;
    QVERIFY(w.show());
    w.field->setFocus();
    w.bar->ask(Jump, SetNow, Wait);
    QVERIFY(w.field->hasFocus());
    QTest::keyClicks(w.field, QStringLiteral("0907"));
    QCOMPARE(w.field->text(), QStringLiteral("0907"));
    QVERIFY(w.answers.isEmpty());

    w.bar->settle();
    QTest::keyClick(w.field, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), w.bar->textLabel());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), w.bar->acceptButton());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), w.bar->declineButton());

    // A new question while the focus is on an answer: the focus stays in the bar, on its text.
    w.bar->ask(Zones, QStringLiteral("&Set the PC clock"), QStringLiteral("&Leave it"));
    QCOMPARE(QApplication::focusWidget(), w.bar->textLabel());
    QVERIFY(!w.bar->declineButton()->isEnabled());
}

// Its role makes screen readers read it out as it appears (the bar sends the alert event
// then); its name says what it is about and its description is the question.
void QuestionBarTest::screenReadersCanReadIt()
{
    Window w;
    QVERIFY(w.show());
    w.bar->setAccessibleName(QStringLiteral("Question about the PC's clock"));
    w.bar->ask(Jump, SetNow, Wait);
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(w.bar);
    QVERIFY(face);
    QCOMPARE(face->role(), QAccessible::AlertMessage);
    QCOMPARE(face->text(QAccessible::Name), QStringLiteral("Question about the PC's clock"));
    QCOMPARE(face->text(QAccessible::Description), Jump);
    // The answers are read without their mnemonic marks.
    QCOMPARE(QAccessible::queryAccessibleInterface(w.bar->acceptButton())->text(QAccessible::Name),
             QStringLiteral("Set the PC clock now"));
}

QTEST_MAIN(QuestionBarTest)
#include "test_questionbar.moc"
