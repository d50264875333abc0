#pragma once

#include <cstddef>
#include <cstdint>

namespace KUtils {

/// The published lookup3 hash of `length` bytes, read as little-endian words, with initial value 0.
std::uint32_t lookup3(const void* bytes, std::size_t length);

} // namespace KUtils
