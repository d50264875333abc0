#pragma once

#include <cstddef>

namespace Host::Heap {

/// Asks the system to back a large block, which may be null, with huge pages. Filling hundreds of megabytes otherwise
/// costs more in page faults than in writing. Not for blocks that stay mostly untouched.
void preferHugePages(void* block, std::size_t bytes) noexcept;

} // namespace Host::Heap
