// Allocation from the renderer's heap that never throws: a failure is a log line and a false result.
#pragma once

#include "cdrutils/log.h"
#include "kutils/memory.h"

#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace CDRUtils {

template <class T>
struct DeleteArray {
    std::size_t count = 0;

    void operator()(T* items) const
    {
        std::destroy_n(items, count);
        vfree(items);
    }
};

template <class T>
struct DeleteObject {
    void operator()(T* object) const
    {
        std::destroy_at(object);
        vfree(object);
    }
};

/// Owns the result of newArray or newZeroedArray.
template <class T>
using HeapArray = std::unique_ptr<T[], DeleteArray<T>>;

/// Owns the result of newObject.
template <class T>
using HeapPtr = std::unique_ptr<T, DeleteObject<T>>;

/// Makes `count` default-constructed elements; plain ones are left uninitialised. On failure `out` is null.
template <class T>
[[nodiscard]] bool newArray(HeapArray<T>& out, std::size_t count)
{
    out.reset();
    KUtils::Block<T> block(KUtils::allocElements<T>(count));
    if (!block)
        return false;
    try {
        std::uninitialized_default_construct_n(block.get(), count);
    } catch (...) {
        logMessage("[ERROR] newArray failed to allocate %.0f\n", static_cast<float>(count));
        return false;
    }
    out = HeapArray<T>(block.release(), {count});
    return true;
}

/// Makes `count` zero-filled plain elements. On failure `out` is null.
template <class T>
[[nodiscard]] bool newZeroedArray(HeapArray<T>& out, std::size_t count)
{
    static_assert(std::is_trivially_copyable_v<T> && alignof(T) <= KUtils::kHeapAlignment);
    out.reset();
    out = HeapArray<T>(KUtils::allocZeroedElements<T>(count), {count});
    if (out)
        return true;

    logMessage("[ERROR] newZeroedArray failed to allocate ENOMEM %.0f\n", static_cast<float>(count));
    logMessage("Retry newZeroedArray with newArray and memset\n");
    const bool allocated = newArray(out, count);
    if (allocated)
        std::memset(static_cast<void*>(out.get()), 0, KUtils::bytesFor<T>(count));
    logMessage("Retry newZeroedArray with newArray and memset result = %d\n", allocated);
    return allocated;
}

/// Makes one object from `args`. On failure `out` is null.
template <class T, class... Args>
[[nodiscard]] bool newObject(HeapPtr<T>& out, Args&&... args)
{
    out.reset();
    KUtils::Block<T> block(KUtils::allocElements<T>(1));
    if (!block)
        return false;
    try {
        std::construct_at(block.get(), std::forward<Args>(args)...);
    } catch (...) {
        logMessage("[ERROR] newObject failed to allocate!\n");
        return false;
    }
    out.reset(block.release());
    return true;
}

/// Deletes an object that was made with `new`, and nulls the pointer.
template <class T>
void deleteAndNull(T*& object)
{
    delete std::exchange(object, nullptr);
}

} // namespace CDRUtils
