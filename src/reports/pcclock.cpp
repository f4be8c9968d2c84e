#include "pcclock.h"

#ifdef Q_OS_WIN
#include "pcclock_windows.h"
#else
#include "pcclock_linux.h"
#endif

namespace hv::reports {

std::unique_ptr<PcClock> makeSystemClock()
{
#ifdef Q_OS_WIN
    return makeWindowsClock();
#else
    return makeLinuxClock();
#endif
}

} // namespace hv::reports
