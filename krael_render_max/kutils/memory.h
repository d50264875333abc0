// Owning pointers into the renderer's heap, aligned blocks, and the machine's memory status.
#pragma once

#include "krael/allocator.h"
#include "kutils/memory_shortage.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>

namespace KUtils {

/// The size of `count` elements. An overflow gives the largest size, which no allocator grants.
template <class T>
constexpr std::size_t bytesFor(std::size_t count)
{
    return count > SIZE_MAX / sizeof(T) ? SIZE_MAX : count * sizeof(T);
}

/// A block, or null. Release it with vfree.
inline void* allocBytes(std::size_t bytes) noexcept
{
    return noteIfRefused(vmalloc(bytes));
}

/// Room for `count` elements, none of them constructed, or null. Release it with vfree.
template <class T>
T* allocElements(std::size_t count)
{
    static_assert(alignof(T) <= kHeapAlignment, "use allocAligned");
    return static_cast<T*>(allocBytes(bytesFor<T>(count)));
}

/// The same, filled with zeros.
template <class T>
T* allocZeroedElements(std::size_t count)
{
    static_assert(alignof(T) <= kHeapAlignment);
    return static_cast<T*>(noteIfRefused(vcalloc(count, sizeof(T))));
}

struct FreeBlock {
    void operator()(void* block) const { vfree(block); }
};

/// Owns a block of plain elements.
template <class T>
using Block = std::unique_ptr<T[], FreeBlock>;

/// Base that puts the objects of a class on the renderer's heap, whichever module makes or deletes them.
/// Only `new (std::nothrow)` compiles, so the null check cannot be forgotten by accident.
struct HeapObject {
    static void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept { return allocBytes(bytes); }
    static void operator delete(void* block, const std::nothrow_t&) noexcept { vfree(block); }
    static void operator delete(void* block) noexcept { vfree(block); }
};

inline constexpr std::size_t kBlockAlignment = 128;

/// A block whose address is a multiple of kBlockAlignment, or null. Release it with freeAligned.
void* allocAligned(std::size_t size);
/// Accepts null.
void freeAligned(void* block);

/// The smaller of the free physical memory and the free address space, rounded up to a multiple of 16.
int getAvailableMemoryMB();
/// The physical memory, rounded up to a multiple of 16.
int getTotalMemoryMB();

} // namespace KUtils
