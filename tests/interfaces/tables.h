#pragma once

// A boundary's tables as data: fields with their offsets and sizes, and virtual functions with their slots; and fields
// that a test can reach only by their offset.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <initializer_list>

namespace Interfaces {

struct Field {
    const char* name;
    std::size_t offset;
    std::size_t size;
};

/// For `static_assert`: whether each field lies where the table says, with the table's size.
constexpr bool sameFields(const Field* expected, const Field* actual, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        if (expected[i].offset != actual[i].offset || expected[i].size != actual[i].size)
            return false;
    }
    return true;
}

/// A table's entry and where the compiler put the function, both as the hosts count.
struct Slot {
    const char* name;
    std::ptrdiff_t hostSlot;
    std::ptrdiff_t compiled;
};

inline void expectSlots(std::initializer_list<Slot> table)
{
    for (const Slot& slot : table)
        EXPECT_EQ(slot.compiled, slot.hostSlot) << slot.name;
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

/// The place of a member of `Type` as a `Field`.
#define INTERFACES_FIELD(Type, member)                                                                                 \
    ::Interfaces::Field                                                                                                \
    {                                                                                                                  \
#member, offsetof(Type, member), sizeof(Type::member)                                                          \
    }
