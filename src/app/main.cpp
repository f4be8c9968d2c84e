#include "link/portmap.h"
#include "link/qtseriallink.h"
#include "panel/hv7panel.h"
#include "panel/preferences.h"
#include "panel/warnings.h"
#include "signalstop.h"
#include "systemclock.h"

#include <QApplication>
#include <QStyleFactory>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Horavane 3"));
    QApplication::setOrganizationName(QStringLiteral("HV7PANEL"));
    // The panel's colours are part of its look; Fusion draws them the same on every desk.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));

    hv::link::QtSerialLink link(hv::link::defaultPortsDir());
    const auto pcClock = makeSystemClock();
    const auto preferences = hv::panel::Preferences::forUser();

    hv::panel::MessageBoxWarnings warnings(nullptr);
    hv::panel::Hv7Panel window(link, *pcClock, warnings, *preferences);
    warnings.setParentWidget(&window);
    const hv::app::SignalStop signalStop(window);
    window.startUp();
    if (signalStop.stopped())
        return 0;
    window.show();
    return QApplication::exec();
}
