// Clocks, processors, memory and the debugger.
#include "native_text.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <limits>
#include <sched.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace {

using CounterTicks = std::chrono::duration<LONGLONG, std::ratio<1, 10'000'000>>;

// Null until a listener is set, and atomic because one thread may print while another swaps the
// listener.
std::atomic<void (*)(const char*)> debugOutputListener;

template <class Duration>
auto uptime()
{
    return std::chrono::duration_cast<Duration>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

/// Free memory plus the caches that the kernel would give up.
ULONGLONG availableMemory()
{
    std::ifstream report("/proc/meminfo");
    std::string name;
    for (ULONGLONG kilobytes = 0; report >> name >> kilobytes;) {
        // The report counts in kilobytes, so a shift by 10 gives bytes: 2048 becomes 2097152.
        if (name == "MemAvailable:")
            return kilobytes << 10;
        // Skips the "kB" after the number. Left in place, it would be read as the next name, and
        // the loop would end at the number that fails to parse.
        report.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    }
    // Reached when the report cannot be read or lacks the line. Counts free pages alone, without
    // the caches.
    return static_cast<ULONGLONG>(sysconf(_SC_AVPHYS_PAGES) * sysconf(_SC_PAGESIZE));
}

} // namespace

DWORD GetTickCount()
{
    // The cast keeps the low 32 bits, so the count wraps to 0 about every 49.7 days. Unsigned
    // differences stay right across one wrap.
    return static_cast<DWORD>(uptime<std::chrono::milliseconds>());
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency)
{
    frequency->QuadPart = CounterTicks::period::den;
    return TRUE;
}

BOOL QueryPerformanceCounter(LARGE_INTEGER* count)
{
    count->QuadPart = uptime<CounterTicks>();
    return TRUE;
}

int _localtime64_s(std::tm* local, const std::time_t* time)
{
    return *time >= 0 && localtime_r(time, local) ? 0 : EINVAL;
}

void GetSystemInfo(SYSTEM_INFO* info)
{
    cpu_set_t usable;
    const bool known = sched_getaffinity(getpid(), sizeof usable, &usable) == 0;
    info->dwNumberOfProcessors = known ? CPU_COUNT(&usable) : std::max(1u, std::thread::hardware_concurrency());
}

BOOL GlobalMemoryStatusEx(MEMORYSTATUSEX* status)
{
    // Starts as unlimited, so that a failing getrlimit leaves a usable value.
    rlimit addressSpace = {RLIM_INFINITY, RLIM_INFINITY};
    getrlimit(RLIMIT_AS, &addressSpace);
    status->ullTotalPhys = static_cast<ULONGLONG>(sysconf(_SC_PHYS_PAGES) * sysconf(_SC_PAGESIZE));
    status->ullAvailPhys = availableMemory();
    status->ullAvailVirtual = addressSpace.rlim_cur;
    return TRUE;
}

void OutputDebugStringA(const char* text)
{
    if (const auto listener = debugOutputListener.load())
        listener(text);
}

void OutputDebugStringW(const WCHAR* text)
{
    // Looks first, to spare the conversion when nobody listens.
    if (debugOutputListener.load())
        OutputDebugStringA(Win32::narrow(text).c_str());
}

void setDebugOutputListener(void (*listener)(const char*))
{
    debugOutputListener = listener;
}
