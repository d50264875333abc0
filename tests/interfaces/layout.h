#pragma once

// What the boundary tests need to read a type as another compiler would. Field offsets come from `offsetof`, which
// GCC answers for classes with virtual functions too (this folder builds without -Winvalid-offsetof); this header
// gives the place of a virtual function in its table.

#include <cstddef>
#include <cstdint>
#include <cstring>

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

} // namespace Interfaces
