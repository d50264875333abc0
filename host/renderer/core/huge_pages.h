#pragma once

#include <cstddef>

namespace Host::Heap {

/// Smaller blocks are not worth a hint.
inline constexpr std::size_t kSmallestHugePageBlock = std::size_t{8} << 20;

/// Asks the system to back a large block, which may be null, with huge pages. Filling hundreds of megabytes otherwise
/// costs more in page faults than in writing, and reading a grid at random misses the address cache at every slice.
/// Only for a block that is filled whole: one that is written here and there takes its memory two megabytes at a time.
void preferHugePages(void* block, std::size_t bytes) noexcept;

} // namespace Host::Heap
