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
    void boxIsModalWithExclamationAndOneOk();
    void markupIsShownAsText();
    void questionDefaultsToDecline_data();
    void questionDefaultsToDecline();
    void stopClosesTheOpenBoxAndSilencesTheRest();
};

void WarningsTest::boxIsModalWithExclamationAndOneOk()
{
    QWidget parent;
    parent.show();
    hv::panel::MessageBoxWarnings warnings(&parent);

    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QList<QMessageBox::StandardButton> buttons;
    bool modal = false;
    // The box blocks in its own loop; inspect and close it from inside that loop.
    QTimer::singleShot(0, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        modal = box->isModal();
        for (QAbstractButton *b : box->buttons())
            buttons << box->standardButton(b);
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    });
    warnings.warn(QStringLiteral("Com3 (/dev/ttyS2): No such file or directory"));

    QCOMPARE(title, QStringLiteral("Horavane 3"));
    QCOMPARE(text, QStringLiteral("Com3 (/dev/ttyS2): No such file or directory"));
    QCOMPARE(icon, QMessageBox::Warning);
    QVERIFY(modal);
    QCOMPARE(buttons, QList<QMessageBox::StandardButton>{QMessageBox::Ok});
}

void WarningsTest::markupIsShownAsText()
{
    // A file name on a stick, or a stored value, is text: never a live link.
    const QString name = QStringLiteral("<a href=\"https://example.invalid\">click me</a>.txt");
    hv::panel::MessageBoxWarnings warnings(nullptr);
    Qt::TextFormat format = Qt::AutoText;
    QString shown;
    QTimer::singleShot(0, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        format = box->textFormat();
        shown = box->text();
        box->accept();
    });
    warnings.warn(name);
    QCOMPARE(format, Qt::PlainText);
    QCOMPARE(shown, name);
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
    bool wasOpen = false;
    QTimer::singleShot(0, this, [&] {
        wasOpen = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()) != nullptr;
        warnings.stop(); // as a stop signal does, from inside the box's own loop
    });
    QVERIFY(!warnings.ask(QStringLiteral("Set it?"), QStringLiteral("Set the PC clock"),
                          QStringLiteral("Leave it")));
    QVERIFY(wasOpen);
    // No box opens any more: these return at once instead of waiting for a click.
    warnings.warn(QStringLiteral("Could not save preferences"));
    QVERIFY(!warnings.ask(QStringLiteral("Set it?"), QStringLiteral("Yes"), QStringLiteral("No")));
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
}

QTEST_MAIN(WarningsTest)
#include "test_warnings.moc"
