#include "kutils/timer.h"

#include <windows.h>

namespace KUtils {

HiResTimer::HiResTimer()
{
    LARGE_INTEGER frequency, now;
    if (QueryPerformanceFrequency(&frequency) && QueryPerformanceCounter(&now)) {
        frequency_ = frequency.QuadPart;
        start_ = now.QuadPart;
    }
}

std::int64_t HiResTimer::elapsed(TimeUnit unit) const
{
    LARGE_INTEGER now;
    if (frequency_ == 0 || !QueryPerformanceCounter(&now))
        return 0;
    // Whole seconds apart, or nanoseconds would overflow within a quarter of an hour.
    const std::int64_t ticks = now.QuadPart - start_;
    const auto perSecond = static_cast<std::int64_t>(unit);
    return ticks / frequency_ * perSecond + ticks % frequency_ * perSecond / frequency_;
}

} // namespace KUtils
