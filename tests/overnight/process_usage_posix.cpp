/*
 * Reads the C library's heap statistics, and counts threads and open files as entries of folders
 * under /proc.
 */
#include "tests/overnight/process_usage.h"

#include <malloc.h>

#include <filesystem>

/// Present when a sanitizer has replaced malloc.
extern "C" [[gnu::weak]] size_t __sanitizer_get_current_allocated_bytes();

namespace Overnight {
namespace {

int countEntries(const char* folder)
{
    // Listing a folder opens it, so the count of open files includes this one, equally in each
    // call.
    return int(std::distance(std::filesystem::directory_iterator(folder), {}));
}

size_t heapBytesInUse()
{
    if (__sanitizer_get_current_allocated_bytes)
        return __sanitizer_get_current_allocated_bytes();
    const struct mallinfo2 info = mallinfo2();
    // `uordblks` leaves out the large blocks that malloc maps singly; `hblkhd` adds them.
    return info.uordblks + info.hblkhd;
}

} // namespace

ProcessUsage ProcessUsage::now()
{
    return {int64_t(heapBytesInUse()), countEntries("/proc/self/task"), countEntries("/proc/self/fd")};
}

} // namespace Overnight
