// SPDX-License-Identifier: MIT
#include "commandline.h"
#include "common/configfolder.h"
#include "common/profilelock.h"
#include "eventlog/filelogsink.h"
#include "eventlog/logfolder.h"
#include "headlessfeed.h"
#include "link/portmap.h"
#include "link/serialdevices.h"
#include "link/systemseriallink.h"
#include "panel/appearance.h"
#include "panel/hv7panel.h"
#include "panel/warnings.h"
#include "prefs/preferences.h"
#include "signalstop.h"
#include "systemclock.h"

#include <QApplication>
#include <QMessageBox>
#include <QStyleFactory>

#include <csignal>
#include <cstdio>
#include <future>

int main(int argc, char *argv[])
{
#ifdef SIGXFSZ
    // A file-size limit (ulimit -f, a unit's LimitFSIZE=) makes a write fail with its error,
    // which the log and the metrics say and survive, instead of killing the program.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    // --help and --version answer before Qt opens the display, the port or the preferences.
    StartRequest request;
    if (const auto exitCode = answerCommandLine(argc, argv, &request))
        return *exitCode;
    // The headless feed needs no display: no QApplication, no window.
    if (request.feedChrony)
        return runHeadlessFeed(argc, argv, request);

    // One panel per profile. The lock file is made while Qt starts, for making it waits for the
    // disk; it is checked before the panel touches a port or a preference.
    hv::ProfileLock lock(request.profile, hv::userConfigFolder());
    auto taking = std::async(std::launch::async, [&lock] { return lock.take(); });

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Horavane 3"));
    QApplication::setOrganizationName(QStringLiteral("HV7PANEL"));
    // Groups the window with its launcher (the installed desktop entry).
    QGuiApplication::setDesktopFileName(QStringLiteral("org.horavane.Horavane3"));
    // The panel's colours are part of its look; Fusion draws them the same on every desk.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    hv::panel::look::useForApplication();

    if (const hv::Status locked = taking.get(); !locked.ok()) {
        // Said on standard error for a terminal, and in a box for the desktop; a stop signal
        // closes the box.
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Horavane 3"), locked.description(),
                        QMessageBox::Ok);
        box.setTextFormat(Qt::PlainText);
        const hv::app::SignalStop stop([&box] { box.reject(); });
        std::fprintf(stderr, "horavane3: %s\n", qPrintable(locked.description()));
        std::fflush(stderr);
        box.exec();
        return 1;
    }
    if (!lock.problem().isEmpty())
        std::fprintf(stderr, "horavane3: %s\n", qPrintable(lock.problem()));

    const QString portsDir = hv::link::defaultPortsDir();
    hv::link::SystemSerialLink link(portsDir);
    const hv::link::SystemSerialDevices devices;
    const auto pcClock = makeSystemClock();
    const auto preferences = hv::prefs::Preferences::forUser(request.profile);
    // Other programs holding the port's device are looked for while the window is built.
    if (const auto stored = preferences->port(); request.port || stored.value)
        link.lookAheadForHolders(request.port ? *request.port : int(*stored.value));

    // The profile's log file; one that cannot be written is said once, and the window keeps
    // its log in memory.
    hv::eventlog::FileLogSink logFile(hv::eventlog::logPlace(request.profile));

    hv::panel::MessageBoxWarnings warnings(nullptr);
    hv::panel::Hv7Panel window(link, *pcClock, warnings, *preferences);
    window.eventLog().setSink(&logFile);
    warnings.setParentWidget(&window);
    window.setProfile(request.profile);
    window.setPortDevices(portsDir, &devices);
    // A stop signal never meets a box: the open one closes, and what shutting down has to say
    // goes to standard error.
    const hv::app::SignalStop signalStop([&warnings, &window] {
        warnings.stop();
        window.close();
    });
    window.startUp(request.port);
    if (signalStop.stopped())
        return 0;
    window.show();
    if (request.wall)
        window.openWallView();
    return QApplication::exec();
}
