#pragma once

#include <cstdint>

namespace CDRUtils {

/// Replaces `seed` with a hash of `count` bytes. With `fixedStart` the old seed plays no part, so equal bytes always
/// give the same value. Rendered particle patterns depend on every bit of it.
void hashBytes(std::uint32_t& seed, const void* bytes, int count, bool fixedStart);

} // namespace CDRUtils
