// What the application may ask of the renderer's heap besides memory: statistics, limits and provoked failures.
#pragma once

#include "krael/allocator.h"

#include <cstddef>
#include <cstdint>

namespace Host::Heap {

inline constexpr std::size_t kNoSizeLimit = SIZE_MAX;

/// Blocks allocated and not yet freed, by all threads and modules.
std::int64_t liveBlocks() noexcept;

/// Bytes granted since the process began, by all threads and modules; a grown block counts with its new size.
std::int64_t grantedBytes() noexcept;

/// Blocks that the heap asked the system to back with huge pages, since the process began.
std::int64_t hugePageHints() noexcept;

/// Makes the `n`-th request from now on fail (1 is the next), and with `andLater` every one after it too.
void failRequest(std::int64_t n, bool andLater = false) noexcept;
/// Undoes failRequest.
void stopFailing() noexcept;
/// Requests that failed since the last failRequest.
std::int64_t provokedFailures() noexcept;

/// Refuses every single request for more than `bytes`.
void setSizeLimit(std::size_t bytes) noexcept;

/// Sets the calling thread's tag, which it passes on to the pooled threads that it hands work to.
void setTag(KUtils::MemoryTag tag) noexcept;

/// The bytes requested under `tag`, according to the latest report that the memory tracker had of it.
std::int64_t reportedBytes(KUtils::MemoryTag tag);
/// Thread pools that are registered with the memory tracker.
int trackedPools();

} // namespace Host::Heap
