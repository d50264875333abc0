#pragma once

#include <atomic>
#include <cstdint>

namespace KUtils {

/// A shared counter or spin-lock word; 0 when constructed.
using InterlockedCounter = std::atomic<std::int32_t>;

} // namespace KUtils
