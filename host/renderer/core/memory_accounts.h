#pragma once

#include <cstddef>

namespace Host::Heap {

/// Books a granted request under the calling thread's tag, if it has one and a table to keep it in.
void account(std::size_t bytes) noexcept;

} // namespace Host::Heap
