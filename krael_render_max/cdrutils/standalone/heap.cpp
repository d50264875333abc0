// The renderer's heap calls, for a library that must load on a machine without the renderer. Both this and the
// renderer's allocator hand out plain blocks of the C run-time, so a string or an array may still be filled on one
// side and freed on the other.
#include "krael/allocator.h"

#include <algorithm>
#include <cstdlib>

void* vmalloc(std::size_t bytes) noexcept
{
    return vrealloc(nullptr, bytes);
}

void* vcalloc(std::size_t count, std::size_t size) noexcept
{
    return count > 0 && size > 0 ? std::calloc(count, size) : vmalloc(0);
}

void* vrealloc(void* block, std::size_t bytes) noexcept
{
    return std::realloc(block, std::max<std::size_t>(bytes, 1));
}

void vfree(void* block) noexcept
{
    std::free(block);
}
