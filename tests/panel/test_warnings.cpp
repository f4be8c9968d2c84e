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

QTEST_MAIN(WarningsTest)
#include "test_warnings.moc"
