#pragma once

// Tables of fields and of virtual functions, as the interface states them, to hold the code's layout against.

#include <gtest/gtest.h>

#include <cstddef>
#include <span>
#include <string_view>

namespace Interfaces {

struct Field {
    std::string_view name;
    std::size_t offset;
    std::size_t size;
};

struct Slot {
    std::string_view name;
    std::ptrdiff_t slot;
};

/// The entry of that name. A name that the table lacks does not compile where a constant is needed.
constexpr Field fieldOf(std::span<const Field> table, std::string_view name)
{
    for (const Field& field : table)
        if (field.name == name)
            return field;
    throw "no such field";
}

/// Whether the fields follow each other from `firstOffset` on without overlap, and end where the object does once it
/// is padded to 8 bytes. So a field that the table lacks cannot hide behind the last one.
constexpr bool fillsObject(std::span<const Field> table, std::size_t objectSize, std::size_t firstOffset)
{
    std::size_t end = firstOffset;
    for (const Field& field : table) {
        if (field.offset < end)
            return false;
        end = field.offset + field.size;
    }
    return (end + 7) / 8 * 8 == objectSize;
}

/// Holds the slots that the compiler gave to those that the table names, in the table's order.
inline void expectSlots(std::span<const Slot> expected, std::span<const Slot> built)
{
    ASSERT_EQ(built.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(built[i].name, expected[i].name);
        EXPECT_EQ(built[i].slot, expected[i].slot) << expected[i].name;
    }
}

} // namespace Interfaces

/// Holds a field of `Type` to the entry of `table` that has the field's own name: its offset and its width.
#define INTERFACE_FIELD(Type, table, member)                                                                           \
    static_assert(offsetof(Type, member) == ::Interfaces::fieldOf(table, #member).offset, #Type "::" #member);         \
    static_assert(sizeof(Type::member) == ::Interfaces::fieldOf(table, #member).size, #Type "::" #member " width")

/// The host's slot of a virtual function of `Type`, for a table of `Slot`s.
#define INTERFACE_SLOT(Type, function, destructorSlot)                                                                 \
    ::Interfaces::Slot                                                                                                 \
    {                                                                                                                  \
#function, ::Interfaces::hostSlotOf(&Type::function, destructorSlot)                                           \
    }
