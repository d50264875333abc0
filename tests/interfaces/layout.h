#pragma once

// What the boundary tests need to read a type as another compiler would. Field offsets come from `offsetof`, which
// GCC answers for classes with virtual functions too (this folder builds without -Winvalid-offsetof); this header
// gives the place of a virtual function in its table, as GCC assigns it and as the hosts' compiler would.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace Interfaces {

/// The place of a virtual function in its class's table, as the compiler assigned it. The x86-64 C++ ABI of GCC and
/// MinGW stores a pointer to a virtual member function as one plus the byte offset of its entry in the table.
template <class Function>
std::ptrdiff_t compilerSlotOf(Function member)
{
    struct Representation {
        std::uintptr_t pointer;
        std::ptrdiff_t thisAdjustment;
    };
    static_assert(sizeof(Function) == sizeof(Representation));
    Representation representation;
    std::memcpy(&representation, &member, sizeof representation);
    if ((representation.pointer & 1) == 0)
        return -1; // Not virtual.
    return static_cast<std::ptrdiff_t>((representation.pointer - 1) / sizeof(void*));
}

/// The slot that the hosts' compiler gives the same function, which is the slot that the interface tables name.
/// GCC and MinGW give a virtual destructor two entries (the complete and the deleting one) where the hosts'
/// compiler gives one; `destructorSlot` is the destructor's place in the table, or -1 when the class declares none
/// in this table.
template <class Function>
std::ptrdiff_t hostSlotOf(Function member, std::ptrdiff_t destructorSlot)
{
    const std::ptrdiff_t slot = compilerSlotOf(member);
    if (slot < 0 || destructorSlot < 0 || slot <= destructorSlot)
        return slot;
    return slot - 1;
}

/// As above, for a class with a second (or later) polymorphic base. GCC and MinGW also give each override of a
/// virtual function of such a base an entry of the class's first table, at its place in declaration order; the hosts'
/// compiler keeps that override in the other base's table only, so the class's new functions follow the first base's
/// slots without gaps. `repeatedOverrides` are those entries, as `compilerSlotOf(&Class::override)` reads them, for
/// this class and for the classes of its first-base chain.
template <class Function>
std::ptrdiff_t hostSlotOf(Function member, std::ptrdiff_t destructorSlot,
                          std::span<const std::ptrdiff_t> repeatedOverrides)
{
    const std::ptrdiff_t slot = hostSlotOf(member, destructorSlot);
    if (slot < 0)
        return slot;
    std::ptrdiff_t before = 0;
    for (const std::ptrdiff_t repeated : repeatedOverrides) {
        if (repeated == compilerSlotOf(member))
            return -1; // An override of another base's function has no slot of its own in this table.
        if (repeated < compilerSlotOf(member))
            ++before;
    }
    return slot - before;
}

/// The slot that the hosts' compiler gives one of several new virtual overloads of one name, declared next to each
/// other. That compiler puts such overloads together, in the reverse order of their declaration, where GCC and MinGW
/// keep the order of declaration: the function takes the slot of its mirror image in the set. `overloads` are the
/// compiler slots of the whole set; a set that is not contiguous here gives -1.
///
/// The group stands where the class first declares the name, and an override or a non-virtual function of that name
/// counts as a declaration too; so the answer holds only for a class that declares nothing of that name before the
/// set. Overloads that a derived class adds form a group of that class's own.
template <class Function>
std::ptrdiff_t hostSlotOfOverload(Function member, std::ptrdiff_t destructorSlot,
                                  std::span<const std::ptrdiff_t> overloads)
{
    std::ptrdiff_t first = compilerSlotOf(member);
    std::ptrdiff_t last = first;
    for (const std::ptrdiff_t slot : overloads) {
        first = slot < first ? slot : first;
        last = slot > last ? slot : last;
    }
    if (last - first + 1 != static_cast<std::ptrdiff_t>(overloads.size()))
        return -1;
    const std::ptrdiff_t mirror = first + last - compilerSlotOf(member);
    return destructorSlot >= 0 && mirror > destructorSlot ? mirror - 1 : mirror;
}

/// A class that adds one virtual function to T's first table: that function's slot is the table's length. Never
/// made; it exists for the pointer to `endOfTable`.
template <class T>
struct TableEnd : T {
    virtual void endOfTable();
};

/// The number of slots of T's first table as the hosts' compiler counts them, destructor once. A virtual function
/// added at the end of T lengthens the table, which the callers of a contract cannot see.
template <class T>
std::ptrdiff_t hostTableLength(std::ptrdiff_t destructorSlot, std::span<const std::ptrdiff_t> repeatedOverrides = {})
{
    return hostSlotOf(&TableEnd<T>::endOfTable, destructorSlot, repeatedOverrides);
}

} // namespace Interfaces
