#pragma once

// A boundary's tables as data, to hold the code's layout against: fields with their offsets and widths, virtual
// functions with their slots, and a reader for fields that a test can reach only by their offset.

#include "tests/interfaces/layout.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <span>
#include <string_view>

namespace Interfaces {

struct Field {
    std::string_view name;
    std::size_t offset;
    std::size_t size;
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

/// Whether each field lies where the table says, with the table's width.
constexpr bool sameFields(std::span<const Field> expected, std::span<const Field> actual)
{
    if (expected.size() != actual.size())
        return false;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (expected[i].offset != actual[i].offset || expected[i].size != actual[i].size)
            return false;
    }
    return true;
}

// Tables whose offsets follow from the fields' types, laid out as the hosts' compiler does on x64: each field at the
// next multiple of its alignment, the whole rounded up to the largest alignment. The expected offsets then come from
// the table, not from the types under test.

struct NaturalField {
    std::string_view name;
    std::size_t size; ///< Of one element.
    std::size_t align;
    std::size_t count = 1;
};

/// A field of `count` elements of type T.
template <class T>
constexpr NaturalField field(std::string_view name, std::size_t count = 1)
{
    return {name, sizeof(T), alignof(T), count};
}

constexpr std::size_t roundUp(std::size_t value, std::size_t align)
{
    return (value + align - 1) / align * align;
}

/// The fields with the offsets that they get, and the size of the whole.
template <std::size_t N>
struct NaturalLayout {
    std::array<Field, N> fields;
    std::size_t size;
};

/// Lays the fields out from `start` on, after `startAlign`-aligned data of the type's bases.
template <std::size_t N>
constexpr NaturalLayout<N> naturalLayout(const NaturalField (&fields)[N], std::size_t start = 0,
                                         std::size_t startAlign = 1)
{
    NaturalLayout<N> layout{};
    std::size_t offset = start;
    std::size_t align = startAlign;
    for (std::size_t i = 0; i < N; ++i) {
        const NaturalField& f = fields[i];
        offset = roundUp(offset, f.align);
        layout.fields[i] = {f.name, offset, f.size * f.count};
        offset += f.size * f.count;
        align = f.align > align ? f.align : align;
    }
    layout.size = roundUp(offset, align);
    return layout;
}

/// `member` as a pointer to a member function of exactly `Signature`: its parameter types, its result and its
/// qualifiers. Where a table names an operation through this, an operation that keeps its slot but takes or answers
/// other types than the table's does not compile.
template <class Signature, class Class>
constexpr Signature Class::*withSignature(Signature Class::*member)
{
    return member;
}

/// A virtual function: the slot that the table gives it, and where the compiler put it, both as the hosts count.
struct Slot {
    const char* name;
    std::ptrdiff_t hostSlot;
    std::ptrdiff_t compiled;
};

inline void expectSlots(std::span<const Slot> table)
{
    for (const Slot& slot : table)
        EXPECT_EQ(slot.compiled, slot.hostSlot) << slot.name;
}

inline void expectSlots(std::initializer_list<Slot> table)
{
    expectSlots(std::span<const Slot>(table.begin(), table.size()));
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

/// Holds a field of `Type` to the entry of `table` that has the field's own name: its offset and its width.
#define INTERFACE_FIELD(Type, table, member)                                                                           \
    static_assert(offsetof(Type, member) == ::Interfaces::fieldOf(table, #member).offset, #Type "::" #member);         \
    static_assert(sizeof(Type::member) == ::Interfaces::fieldOf(table, #member).size, #Type "::" #member " width")

/// The place of a member of `Type` as a `Field`, for comparing a whole table with `sameFields`.
#define INTERFACE_MEMBER(Type, member)                                                                                 \
    ::Interfaces::Field                                                                                                \
    {                                                                                                                  \
#member, offsetof(Type, member), sizeof(Type::member)                                                          \
    }
