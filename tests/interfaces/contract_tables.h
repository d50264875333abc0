#pragma once

// Tables of a boundary's fields and virtual slots, held as data. Fields are laid out as the hosts' compiler does on
// x64: each at the next multiple of its alignment, the whole rounded up to the largest alignment. The expected
// offsets of a boundary's types come from here, not from the types themselves.

#include "tests/interfaces/layout.h"

#include <cstddef>
#include <string_view>

// Named apart from the fields of tables.h, which give each offset outright.
namespace Interfaces::Natural {

struct Field {
    std::string_view name;
    std::size_t size; ///< Of one element.
    std::size_t align;
    std::size_t count = 1;
};

/// A field of `count` elements of type T.
template <class T>
constexpr Field field(std::string_view name, std::size_t count = 1)
{
    return {name, sizeof(T), alignof(T), count};
}

constexpr std::size_t roundUp(std::size_t value, std::size_t align)
{
    return (value + align - 1) / align * align;
}

/// The offset of the field called `name`; a name that the table lacks does not compile where a constant is needed.
template <std::size_t N>
constexpr std::size_t offsetIn(const Field (&fields)[N], std::string_view name, std::size_t start = 0)
{
    std::size_t offset = start;
    for (const Field& f : fields) {
        offset = roundUp(offset, f.align);
        if (f.name == name)
            return offset;
        offset += f.size * f.count;
    }
    throw "no such field";
}

/// The size of a type that holds the fields from `start` on, after `startAlign`-aligned data of its bases.
template <std::size_t N>
constexpr std::size_t sizeIn(const Field (&fields)[N], std::size_t start = 0, std::size_t startAlign = 1)
{
    std::size_t offset = start;
    std::size_t align = startAlign;
    for (const Field& f : fields) {
        offset = roundUp(offset, f.align) + f.size * f.count;
        align = f.align > align ? f.align : align;
    }
    return roundUp(offset, align);
}

} // namespace Interfaces::Natural

namespace Interfaces {

/// Checks at compile time that `Type::name` sits where `table` puts it.
#define EXPECT_FIELD(Type, table, name) static_assert(offsetof(Type, name) == offsetIn(table, #name), #name)

/// One virtual function: the slot that the table gives it, and the one that it has here.
struct SlotRow {
    const char* name;
    std::ptrdiff_t slot; ///< As the hosts' compiler numbers it.
    std::ptrdiff_t compiled;
};

template <class Function>
SlotRow slotRow(const char* name, std::ptrdiff_t slot, Function member, std::ptrdiff_t destructorSlot)
{
    return {name, slot, hostSlotOf(member, destructorSlot)};
}

} // namespace Interfaces
