#pragma once

// The fields of the parallel pass, which every pass begins with, and the two array layouts that passes hold.

#include "tests/interfaces/tables.h"

#include <cstddef>
#include <cstdint>

namespace Interfaces {

inline constexpr std::size_t kTablePointerBytes = 8; ///< The table pointer comes first.
/// Arrays as the array's own table gives them: the table pointer, the data, then count, capacity and growth divisor
/// as wide as the index.
inline constexpr std::size_t kIntIndexedArrayBytes = 32;
inline constexpr std::size_t kLongLongIndexedArrayBytes = 40;

inline constexpr NaturalField kPassFields[] = {
    field<std::int32_t>("progressCount"),
    field<std::int32_t>("jobCount"),
    field<void*>("holder"),
    field<void*>("userData"),
    field<void*>("progress"),
    field<std::uint32_t>("abortFlag"),
    field<void*>("barrierEnter"),
    field<void*>("barrierLeave"),
    field<std::int32_t>("barrierCount"),
    field<void*>("name"),
    field<void*>("firstJob"),
    field<std::int32_t>("turn"),
    {"turnEvents", kIntIndexedArrayBytes, 8},
    {"threadHandles", kIntIndexedArrayBytes, 8},
    field<void*>("threadManager"),
    field<std::int32_t>("startedCount"),
    field<void*>("allStarted"),
};
inline constexpr auto kPass = naturalLayout(kPassFields, kTablePointerBytes, 8);

} // namespace Interfaces
