// SPDX-License-Identifier: MIT
// The yardstick: a bare Qt window holding one titled group box, built and started as the panel is.
#include <QApplication>
#include <QGroupBox>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Bare"));
    window.resize(494, 722);
    QGroupBox box(QStringLiteral("Program Options"), &window);
    box.setGeometry(16, 80, 193, 121);
    window.show();
    return QApplication::exec();
}
