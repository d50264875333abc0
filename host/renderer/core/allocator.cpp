// Blocks come straight from the C run-time, with no header: sanitizers see each one as it is, and the operator
// library, which runs without the renderer, can exchange blocks with modules that use it.
#include "export.h"
#include "host/renderer/core/heap_control.h"
#include "host/renderer/core/huge_pages.h"
#include "host/renderer/core/memory_accounts.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>

namespace {

/// Beyond any machine. Refused here, since a sanitizer's malloc would end the process instead.
constexpr std::size_t kAbsurdSize = std::size_t{1} << 39;

std::atomic<std::int64_t> liveBlockCount;
std::atomic<std::int64_t> grantedByteCount;
std::atomic<std::size_t> sizeLimit = kAbsurdSize;

std::atomic<std::int64_t> hugePageHintCount;

std::atomic<bool> failureArmed;
std::atomic<bool> failLaterRequests;
std::atomic<std::int64_t> requestsUntilFailure;
std::atomic<std::int64_t> failureCount;

bool isProvokedFailure()
{
    if (!failureArmed.load(std::memory_order_acquire))
        return false;
    const std::int64_t left = --requestsUntilFailure;
    if (left > 0 || (left < 0 && !failLaterRequests))
        return false;
    ++failureCount;
    return true;
}

/// `obtain` is the C run-time's call, given a size of at least 1.
template <class Obtain>
void* allocate(std::size_t bytes, int addedBlocks, Obtain obtain)
{
    const bool granted = !isProvokedFailure() && bytes <= sizeLimit.load(std::memory_order_relaxed);
    void* block = granted ? obtain(std::max<std::size_t>(bytes, 1)) : nullptr;
    if (!block) {
        errno = ENOMEM;
        return nullptr;
    }
    liveBlockCount.fetch_add(addedBlocks, std::memory_order_relaxed);
    grantedByteCount.fetch_add(static_cast<std::int64_t>(bytes), std::memory_order_relaxed);
    Host::Heap::account(bytes);
    return block;
}

/// For a block that its owner fills whole.
void hintHugePages(void* block, std::size_t bytes)
{
    if (!block || bytes < Host::Heap::kSmallestHugePageBlock)
        return;
    hugePageHintCount.fetch_add(1, std::memory_order_relaxed);
    Host::Heap::preferHugePages(block, bytes);
}

} // namespace

CINDRA_EXPORT void* vmalloc(std::size_t bytes) noexcept
{
    void* block = allocate(bytes, 1, [](std::size_t size) { return std::malloc(size); });
    hintHugePages(block, bytes);
    return block;
}

CINDRA_EXPORT void* vcalloc(std::size_t count, std::size_t size) noexcept
{
    const std::size_t bytes = size != 0 && count > SIZE_MAX / size ? SIZE_MAX : count * size;
    // No huge pages: the system provides zeroed pages as they are first written, and such a block is mostly written
    // here and there, as the light cache is where marches sample. A hint would make each write take two megabytes.
    return allocate(bytes, 1, [](std::size_t total) { return std::calloc(total, 1); });
}

CINDRA_EXPORT void* vrealloc(void* block, std::size_t bytes) noexcept
{
    return allocate(bytes, block ? 0 : 1, [block](std::size_t size) { return std::realloc(block, size); });
}

CINDRA_EXPORT void vfree(void* block) noexcept
{
    if (!block)
        return;
    liveBlockCount.fetch_sub(1, std::memory_order_release);
    std::free(block);
}

namespace Host::Heap {

CINDRA_EXPORT std::int64_t liveBlocks() noexcept
{
    return liveBlockCount;
}

CINDRA_EXPORT std::int64_t grantedBytes() noexcept
{
    return grantedByteCount;
}

CINDRA_EXPORT std::int64_t hugePageHints() noexcept
{
    return hugePageHintCount;
}

CINDRA_EXPORT void failRequest(std::int64_t n, bool andLater) noexcept
{
    failureCount = 0;
    requestsUntilFailure = n;
    failLaterRequests = andLater;
    failureArmed = true;
}

CINDRA_EXPORT void stopFailing() noexcept
{
    failureArmed = false;
}

CINDRA_EXPORT std::int64_t provokedFailures() noexcept
{
    return failureCount;
}

CINDRA_EXPORT void setSizeLimit(std::size_t bytes) noexcept
{
    sizeLimit = std::min(bytes, kAbsurdSize);
}

} // namespace Host::Heap
