/*
 * Forwards to the C runtime heap that this module links to.
 */
#include "maxsdk/heap.h"

#include <cstdlib>

void* MAX_malloc(size_t size)
{
    return std::malloc(size);
}

void* MAX_realloc(void* block, size_t size)
{
    return std::realloc(block, size);
}

void MAX_free(void* block)
{
    std::free(block);
}
