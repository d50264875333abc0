/*
 * Walks the C run-time's heap, a snapshot of the system's threads and the range of likely handle
 * values, and counts what is in use.
 */
#include "tests/overnight/process_usage.h"

#include <windows.h>

#include <malloc.h>
#include <tlhelp32.h>

namespace Overnight {
namespace {

int64_t heapBytesInUse()
{
    int64_t bytes = 0;
    // A zeroed block starts the walk at the first entry. Free entries add nothing.
    for (_HEAPINFO block{}; _heapwalk(&block) == _HEAPOK;)
        bytes += block._useflag == _USEDENTRY ? int64_t(block._size) : 0;
    return bytes;
}

int countThreads()
{
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    THREADENTRY32 thread{};
    // Thread32First fails unless the size is set beforehand.
    thread.dwSize = sizeof thread;
    int count = 0;
    // The snapshot holds the threads of all processes, whatever process id it was given, hence the
    // comparison.
    for (BOOL found = Thread32First(snapshot, &thread); found; found = Thread32Next(snapshot, &thread))
        count += thread.th32OwnerProcessID == GetCurrentProcessId();
    CloseHandle(snapshot);
    return count;
}

/// Wine's GetProcessHandleCount answers 0. Handles are small multiples of four, and the lowest free one is used first.
int countHandles()
{
    constexpr uintptr_t kLastHandle = 4096;
    int count = 0;
    DWORD flags = 0;
    // Tries 1024 values; a handle above the last is not counted.
    for (uintptr_t handle = 4; handle <= kLastHandle; handle += 4)
        count += GetHandleInformation(reinterpret_cast<HANDLE>(handle), &flags) != 0;
    return count;
}

} // namespace

ProcessUsage ProcessUsage::now()
{
    return {heapBytesInUse(), countThreads(), countHandles()};
}

} // namespace Overnight
