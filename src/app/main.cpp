// SPDX-License-Identifier: MIT
#include "commandline.h"
#include "headlessfeed.h"
#include "link/portmap.h"
#include "link/qtseriallink.h"
#include "panel/appearance.h"
#include "panel/hv7panel.h"
#include "panel/preferences.h"
#include "panel/warnings.h"
#include "signalstop.h"
#include "systemclock.h"

#include <QApplication>
#include <QStyleFactory>

int main(int argc, char *argv[])
{
    // --help and --version answer before Qt opens the display, the port or the preferences.
    FeedRequest feed;
    if (const auto exitCode = answerCommandLine(argc, argv, &feed))
        return *exitCode;
    // The headless feed needs no display: no QApplication, no window.
    if (feed.requested)
        return runHeadlessFeed(argc, argv, feed);

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Horavane 3"));
    QApplication::setOrganizationName(QStringLiteral("HV7PANEL"));
    // Groups the window with its launcher (the installed desktop entry).
    QGuiApplication::setDesktopFileName(QStringLiteral("org.horavane.Horavane3"));
    // The panel's colours are part of its look; Fusion draws them the same on every desk.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    hv::panel::look::useForApplication();

    hv::link::QtSerialLink link(hv::link::defaultPortsDir());
    const auto pcClock = makeSystemClock();
    const auto preferences = hv::panel::Preferences::forUser();

    hv::panel::MessageBoxWarnings warnings(nullptr);
    hv::panel::Hv7Panel window(link, *pcClock, warnings, *preferences);
    warnings.setParentWidget(&window);
    // A stop signal never meets a box: the open one closes, and what shutting down has to say
    // goes to standard error.
    const hv::app::SignalStop signalStop([&warnings, &window] {
        warnings.stop();
        window.close();
    });
    window.startUp();
    if (signalStop.stopped())
        return 0;
    window.show();
    return QApplication::exec();
}
