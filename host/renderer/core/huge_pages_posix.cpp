/*
 * Trims a large block to the whole, aligned two-megabyte pages inside it and advises the kernel
 * about those alone.
 */
#include "host/renderer/core/huge_pages.h"

#include <sys/mman.h>

#include <memory>

void Host::Heap::preferHugePages(void* block, std::size_t bytes) noexcept
{
    constexpr std::size_t kHugePage = 2 << 20;
    if (block && bytes >= kSmallestHugePageBlock && std::align(kHugePage, kHugePage, block, bytes))
        madvise(block, bytes - bytes % kHugePage, MADV_HUGEPAGE);
}
