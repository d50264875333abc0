// The renderer's heap calls, for a library that must load on a machine without the renderer.
//
// The main plug-in links the renderer core and fills strings and arrays for this library on the core's heap, and
// this library frees them; the core's heap is not the C run-time's. So where the core is in the process every block
// comes from the core's own calls, and only without it from the C run-time. The choice is made once, at the first
// request, so that each block goes back to the heap that made it.
#include "krael/allocator.h"

#include <windows.h>

#include <algorithm>
#include <bit>
#include <cstdlib>

namespace {

/// The file of the renderer core, which the main plug-in links.
constexpr WCHAR kCoreModuleName[] = TEXT("krael2016.dll");

struct Heap {
    void* (*allocate)(std::size_t) noexcept;
    void* (*allocateZeroed)(std::size_t, std::size_t) noexcept;
    void* (*reallocate)(void*, std::size_t) noexcept;
    void (*release)(void*) noexcept;
};

void* runTimeAllocate(std::size_t bytes) noexcept
{
    return std::malloc(std::max<std::size_t>(bytes, 1));
}

void* runTimeAllocateZeroed(std::size_t count, std::size_t size) noexcept
{
    return count > 0 && size > 0 ? std::calloc(count, size) : runTimeAllocate(0);
}

void* runTimeReallocate(void* block, std::size_t bytes) noexcept
{
    return std::realloc(block, std::max<std::size_t>(bytes, 1));
}

void runTimeRelease(void* block) noexcept
{
    std::free(block);
}

template <class Function>
bool find(HMODULE core, const char* name, Function& function)
{
    function = std::bit_cast<Function>(GetProcAddress(core, name));
    return function != nullptr;
}

Heap chooseHeap()
{
    if (const HMODULE core = GetModuleHandleW(kCoreModuleName)) {
        Heap heap{};
        if (find(core, "vmalloc", heap.allocate) && find(core, "vcalloc", heap.allocateZeroed) &&
            find(core, "vrealloc", heap.reallocate) && find(core, "vfree", heap.release))
            return heap;
    }
    return {runTimeAllocate, runTimeAllocateZeroed, runTimeReallocate, runTimeRelease};
}

const Heap& heap()
{
    static const Heap chosen = chooseHeap();
    return chosen;
}

} // namespace

void* vmalloc(std::size_t bytes) noexcept
{
    return heap().allocate(bytes);
}

void* vcalloc(std::size_t count, std::size_t size) noexcept
{
    return heap().allocateZeroed(count, size);
}

void* vrealloc(void* block, std::size_t bytes) noexcept
{
    return heap().reallocate(block, bytes);
}

void vfree(void* block) noexcept
{
    heap().release(block);
}
