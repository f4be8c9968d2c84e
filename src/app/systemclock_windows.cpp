// SPDX-License-Identifier: MIT
#include "systemclock.h"

#include "pctime/pcclock_time.h"

#include <QDateTime>

#include <windows.h>

namespace {

using namespace hv;
using namespace hv::pctime;

QString systemMessage(DWORD code)
{
    wchar_t *text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
    const QString message = length > 0
                                ? QString::fromWCharArray(text, static_cast<int>(length)).trimmed()
                                : QStringLiteral("Windows error %1").arg(code);
    LocalFree(text);
    return message;
}

// Sets the local time with SetLocalTime; the privilege it needs is one it enables itself.
// SetLocalTime answers at once: the outcome goes to `done` before stepBy returns.
class WindowsPcClock : public PcClock
{
public:
    void stepBy(std::chrono::microseconds delta, Done done) override { done(step(delta)); }

private:
    Status step(std::chrono::microseconds delta)
    {
        if (delta.count() == 0)
            return Status::success();
        // One reading, as late as possible: the step was worked out earlier, and the PC and
        // the clock have moved on together since.
        const auto target =
            m_now.system() + std::chrono::duration_cast<std::chrono::system_clock::duration>(delta);
        const auto msecs =
            std::chrono::floor<std::chrono::milliseconds>(target.time_since_epoch()).count();
        const QDateTime local = QDateTime::fromMSecsSinceEpoch(msecs, Qt::LocalTime);
        SYSTEMTIME st{};
        st.wYear = static_cast<WORD>(local.date().year());
        st.wMonth = static_cast<WORD>(local.date().month());
        st.wDay = static_cast<WORD>(local.date().day());
        st.wHour = static_cast<WORD>(local.time().hour());
        st.wMinute = static_cast<WORD>(local.time().minute());
        st.wSecond = static_cast<WORD>(local.time().second());
        st.wMilliseconds = static_cast<WORD>(local.time().msec());

        // The first call converts with the daylight-saving state of the old time; the second,
        // as Microsoft documents, with that of the new one.
        if (!SetLocalTime(&st) || !SetLocalTime(&st))
            return settingFailed(systemMessage(GetLastError()));
        return Status::success();
    }

    ClockReadings m_now = ClockReadings::real();
};

} // namespace

std::unique_ptr<hv::pctime::PcClock> makeSystemClock()
{
    return std::make_unique<WindowsPcClock>();
}
