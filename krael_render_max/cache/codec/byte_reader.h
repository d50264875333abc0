#pragma once

#include <cstddef>
#include <cstring>
#include <span>

namespace CDRUtils {

using ByteSpan = std::span<const std::byte>;

/// Takes unaligned fields off the front of a block of memory, and never passes its end.
class ByteReader {
public:
    explicit ByteReader(ByteSpan bytes) : rest_(bytes) {}

    /// False, taking nothing, when fewer bytes are left.
    bool readBytes(void* destination, size_t bytes)
    {
        if (bytes > rest_.size())
            return false;
        if (bytes > 0)
            std::memcpy(destination, rest_.data(), bytes);
        rest_ = rest_.subspan(bytes);
        return true;
    }

    /// Reads the fields in turn.
    template <class... T>
    bool read(T&... fields)
    {
        return (readBytes(&fields, sizeof(T)) && ...);
    }

    ByteSpan rest() const { return rest_; }

private:
    ByteSpan rest_;
};

} // namespace CDRUtils
