#pragma once

#include <cstddef>
#include <utility>

namespace KUtils {

/// A counted reference to a block of bytes. The block remembers how to resize and free itself, so the last reference
/// may be dropped by any module.
class SharedBuffer {
public:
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
    struct Record;

    Record* record_ = nullptr;
};

} // namespace KUtils
