// SPDX-License-Identifier: MIT
#include "panel/warnings.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

// The real warning box: what the user sees when something fails.
class WarningsTest : public QObject
{
    Q_OBJECT
private slots:
    void warningReturnsAtOnceWithItsBoxOpen();
    void warningsWaitTheirTurn();
    void markupIsShownAsText();
    void questionDefaultsToDecline_data();
    void questionDefaultsToDecline();
    void stopClosesTheOpenBoxAndSilencesTheRest();
};

// The box would be closed by this, from inside its own loop, if it ran one; it must still be
// open once warn() has returned.
void WarningsTest::warningReturnsAtOnceWithItsBoxOpen()
{
    QWidget parent;
    parent.show();
    hv::panel::MessageBoxWarnings warnings(&parent);
    bool closedFromALoop = false;
    QTimer::singleShot(0, this, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            closedFromALoop = true;
            box->reject();
        }
    });
    warnings.warn(QStringLiteral("Com3 (/dev/ttyS2): No such file or directory"));
    QVERIFY2(!closedFromALoop, "warn() ran an event loop of its own");

    QMessageBox *box = warnings.openBox();
    QVERIFY(box);
    QVERIFY(box->isVisible());
    QCOMPARE(box->windowModality(), Qt::WindowModal);
    QCOMPARE(box->windowTitle(), QStringLiteral("Horavane 3"));
    QCOMPARE(box->text(), QStringLiteral("Com3 (/dev/ttyS2): No such file or directory"));
    QCOMPARE(box->icon(), QMessageBox::Warning);
    QList<QMessageBox::StandardButton> buttons;
    for (QAbstractButton *b : box->buttons())
        buttons << box->standardButton(b);
    QCOMPARE(buttons, QList<QMessageBox::StandardButton>{QMessageBox::Ok});
    QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    QTest::qWait(0); // the closed box is deleted from the loop
    QCOMPARE(warnings.openBox(), nullptr);
    QCOMPARE(parent.findChildren<QMessageBox *>().size(), 0);
}

// One box at a time, in order; a text already on screen or waiting is not boxed twice.
void WarningsTest::warningsWaitTheirTurn()
{
    QWidget parent;
    parent.show();
    hv::panel::MessageBoxWarnings warnings(&parent);
    const QString first = QStringLiteral("Could not save preferences");
    const QString second = QStringLiteral("Com1: the port is open in process 4242 (cat)");
    warnings.warn(first);
    warnings.warn(second);
    warnings.warn(first);
    warnings.warn(second);
    QCOMPARE(warnings.openBox()->text(), first);
    QCOMPARE(warnings.waiting(), QStringList{second});
    QCOMPARE(parent.findChildren<QMessageBox *>().size(), 1);

    warnings.openBox()->accept();
    QCOMPARE(warnings.openBox()->text(), second);
    QCOMPARE(warnings.waiting(), QStringList());
    warnings.openBox()->accept();
    QCOMPARE(warnings.openBox(), nullptr);
}

void WarningsTest::markupIsShownAsText()
{
    // A file name on a stick, or a stored value, is text: never a live link.
    const QString name = QStringLiteral("<a href=\"https://example.invalid\">click me</a>.txt");
    hv::panel::MessageBoxWarnings warnings(nullptr);
    warnings.warn(name);
    QVERIFY(warnings.openBox());
    QCOMPARE(warnings.openBox()->textFormat(), Qt::PlainText);
    QCOMPARE(warnings.openBox()->text(), name);
}

void WarningsTest::questionDefaultsToDecline_data()
{
    QTest::addColumn<QString>("press"); // "accept", "decline", "escape" or "enter"
    QTest::addColumn<bool>("answer");
    QTest::newRow("accept") << "accept" << true;
    QTest::newRow("decline") << "decline" << false;
    QTest::newRow("escape") << "escape" << false;
    QTest::newRow("enter takes the default") << "enter" << false;
}

void WarningsTest::questionDefaultsToDecline()
{
    QFETCH(QString, press);
    QFETCH(bool, answer);
    hv::panel::MessageBoxWarnings warnings(nullptr);
    QStringList captions;
    QTimer::singleShot(0, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        QCOMPARE(box->textFormat(), Qt::PlainText);
        for (QAbstractButton *b : box->buttons())
            captions << b->text();
        captions.sort();
        if (press == QLatin1String("escape") || press == QLatin1String("enter")) {
            QTest::keyClick(box,
                            press == QLatin1String("escape") ? Qt::Key_Escape : Qt::Key_Return);
            return;
        }
        for (QAbstractButton *b : box->buttons()) {
            if (b->text() == (press == QLatin1String("accept") ? QStringLiteral("Set the PC clock")
                                                               : QStringLiteral("Leave it")))
                QTest::mouseClick(b, Qt::LeftButton);
        }
    });
    const bool got = warnings.ask(QStringLiteral("Set it?"), QStringLiteral("Set the PC clock"),
                                  QStringLiteral("Leave it"));
    QCOMPARE(captions,
             (QStringList{QStringLiteral("Leave it"), QStringLiteral("Set the PC clock")}));
    QCOMPARE(got, answer);
}

void WarningsTest::stopClosesTheOpenBoxAndSilencesTheRest()
{
    hv::panel::MessageBoxWarnings warnings(nullptr);
    warnings.warn(QStringLiteral("Com1: Permission denied"));
    warnings.warn(QStringLiteral("Could not save preferences"));
    bool wasOpen = false;
    QTimer::singleShot(0, this, [&] {
        wasOpen = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()) != nullptr;
        warnings.stop(); // as a stop signal does, from inside the question's own loop
    });
    QVERIFY(!warnings.ask(QStringLiteral("Set it?"), QStringLiteral("Set the PC clock"),
                          QStringLiteral("Leave it")));
    QVERIFY(wasOpen);
    QTest::qWait(0);
    // Every box closed, the waiting one never opened, and none opens any more: these return
    // at once instead of waiting for a click.
    QCOMPARE(warnings.openBox(), nullptr);
    QCOMPARE(warnings.waiting(), QStringList());
    warnings.warn(QStringLiteral("Could not save preferences"));
    QCOMPARE(warnings.openBox(), nullptr);
    QVERIFY(!warnings.ask(QStringLiteral("Set it?"), QStringLiteral("Yes"), QStringLiteral("No")));
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
}

QTEST_MAIN(WarningsTest)
#include "test_warnings.moc"
