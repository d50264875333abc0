#pragma once

#include "krael/allocator.h"

#include <atomic>
#include <cstddef>
#include <utility>

namespace KUtils {

/// A counted reference to a block of bytes. The block remembers how to resize and free itself, so the last reference
/// may be dropped by any module.
class SharedBuffer {
public:
    /// What a reference points to. The renderer makes records of this layout for its memory accounts too.
    struct Record {
        decltype(&vrealloc) reallocate;
        decltype(&vfree) release; ///< Frees the data, and then the record itself.
        void* data;
        std::atomic<int> references;
    };

    /// A further reference to `record`, which may be null.
    static SharedBuffer share(Record* record);
    /// Gives up the reference without dropping it; the caller then holds it. Null for a null reference.
    Record* detach() { return std::exchange(record_, nullptr); }
    /// Takes over a reference that the caller holds.
    static SharedBuffer adopt(Record* record)
    {
        SharedBuffer buffer;
        buffer.record_ = record;
        return buffer;
    }
    Record* record() const { return record_; }

    SharedBuffer() = default;
    /// A new, uninitialised block; null when out of memory.
    explicit SharedBuffer(std::size_t bytes);
    SharedBuffer(const SharedBuffer& other);
    SharedBuffer(SharedBuffer&& other) noexcept : record_(std::exchange(other.record_, nullptr)) {}
    ~SharedBuffer();

    SharedBuffer& operator=(SharedBuffer other) noexcept
    {
        std::swap(record_, other.record_);
        return *this;
    }

    explicit operator bool() const { return record_ != nullptr; }
    /// Null for a null reference.
    void* data() const;
    int referenceCount() const;

    /// For a block with this one reference. Keeps the bytes that fit; on failure the reference becomes null.
    void resize(std::size_t bytes);

private:
    Record* record_ = nullptr;
};

} // namespace KUtils
