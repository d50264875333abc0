/*
 * Carves aligned blocks out of ordinary heap blocks, keeping the original address just below each
 * one for freeAligned, and reports the machine's memory in megabytes.
 */
#include "kutils/memory.h"

#include <windows.h>

#include <algorithm>

namespace KUtils {
namespace {

/// The word below an aligned block, which holds the address that vmalloc gave.
void*& underlyingBlock(void* aligned)
{
    return static_cast<void**>(aligned)[-1];
}

MEMORYSTATUSEX memoryStatus()
{
    MEMORYSTATUSEX status = {};
    status.dwLength = sizeof status;
    GlobalMemoryStatusEx(&status);
    return status;
}

// Whole megabytes are counted first, then rounded: 1000 gives 1015 / 16 = 63, and 63 * 16 = 1008.
int roundedMegabytes(std::uint64_t bytes)
{
    return static_cast<int>(((bytes >> 20) + 15) / 16 * 16);
}

} // namespace

void* allocAligned(std::size_t size)
{
    static_assert(kHeapAlignment >= sizeof(void*), "the gap below the aligned block must hold a pointer");
    auto* block = size <= SIZE_MAX - kBlockAlignment ? allocElements<std::byte>(size + kBlockAlignment) : nullptr;
    if (!block)
        return nullptr;
    // A block that is already aligned still moves up by 128, so there is room below for the
    // address. A remainder of 16 gives a gap of 112.
    void* aligned = block + (kBlockAlignment - reinterpret_cast<std::uintptr_t>(block) % kBlockAlignment);
    underlyingBlock(aligned) = block;
    return aligned;
}

void freeAligned(void* block)
{
    if (block)
        vfree(underlyingBlock(block));
}

int getAvailableMemoryMB()
{
    const MEMORYSTATUSEX status = memoryStatus();
    return roundedMegabytes(std::min(status.ullAvailPhys, status.ullAvailVirtual));
}

int getTotalMemoryMB()
{
    return roundedMegabytes(memoryStatus().ullTotalPhys);
}

} // namespace KUtils
