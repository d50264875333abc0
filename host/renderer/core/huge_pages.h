#pragma once

#include <cstddef>

namespace Host::Heap {

/// Asks the system to back a large block, which may be null, with huge pages. Filling hundreds of megabytes otherwise
/// costs more in page faults than in writing, and reading a grid at random misses the address cache at every slice.
/// A zeroed block that is written here and there then takes its memory two megabytes at a time.
void preferHugePages(void* block, std::size_t bytes) noexcept;

} // namespace Host::Heap
