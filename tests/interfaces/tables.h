#pragma once

// Checks that read a boundary's tables as data: the slots of virtual operations, and fields that a test can reach
// only by their offset.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <initializer_list>

namespace Interfaces {

/// One operation: its name, the slot that the code gives it, and the slot that the table gives it.
struct SlotEntry {
    const char* name;
    std::ptrdiff_t actual;
    std::ptrdiff_t expected;
};

inline void expectSlots(std::initializer_list<SlotEntry> table)
{
    for (const SlotEntry& slot : table)
        EXPECT_EQ(slot.actual, slot.expected) << slot.name;
}

/// The value of type T at a byte offset into an object.
template <class T>
T readAt(const void* object, std::size_t offset)
{
    T value;
    std::memcpy(&value, static_cast<const std::byte*>(object) + offset, sizeof value);
    return value;
}

} // namespace Interfaces
