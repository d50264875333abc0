// The heap of the renderer core library, shared by every module in the process.
#pragma once

#include <cstddef>
#include <cstdint>

namespace KUtils {

class ThreadTagDataProvider;

/// Names what a thread is allocating for, so that the renderer can account for its memory.
enum class MemoryTag : std::uint64_t { None = 0 };

/// Alignment of every block from vmalloc, vcalloc and vrealloc.
inline constexpr std::size_t kHeapAlignment = 16;

} // namespace KUtils

extern "C" {

/// Null when out of memory; a request for 0 bytes gives a block. All four calls are thread-safe.
void* vmalloc(std::size_t bytes) noexcept;
/// A zero-filled block, or null with errno set to ENOMEM.
void* vcalloc(std::size_t count, std::size_t size) noexcept;
/// On failure returns null, and `block` is still the caller's.
void* vrealloc(void* block, std::size_t bytes) noexcept;
/// Accepts null.
void vfree(void* block) noexcept;

/// The calling thread's current tag.
void vallocGetTag(KUtils::MemoryTag& tag) noexcept;

/// Accounts the calling thread's allocations to `*tag` in the table of `provider`, until two nulls are installed.
void vallocSetMemoryDataForCurrentThread(KUtils::ThreadTagDataProvider* provider,
                                         const KUtils::MemoryTag* tag) noexcept;
KUtils::ThreadTagDataProvider* vallocGetMemoryDataForCurrentThread() noexcept;

/// Bracket the life of every thread that installs memory data.
void vallocInitializeForCurrentThread() noexcept;
void vallocTerminateForCurrentThread() noexcept;

/// While default allocations are enabled, the calling thread's allocations are not accounted.
bool vallocGetDefaultAllocationsEnable() noexcept;
void vallocSetDefaultAllocations(bool enable) noexcept;
}
