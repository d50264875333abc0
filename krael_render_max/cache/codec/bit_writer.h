#pragma once

#include "cdrutils/array.h"

#include <cstdint>
#include <cstring>

namespace CDRUtils {

/// Appends bytes and bit fields to an array. Bits go least significant first into 32-bit words.
class BitWriter {
public:
    using Bytes = CdrArray<char, long long>;

    explicit BitWriter(Bytes& out) : out_(out) {}

    /// Only between whole words of bits.
    void writeBytes(const void* source, size_t bytes)
    {
        const long long start = out_.count();
        failed_ = failed_ || !out_.setSize(start + static_cast<long long>(bytes));
        if (!failed_ && bytes > 0)
            std::memcpy(out_.begin() + start, source, bytes);
    }

    template <class... T>
    void write(const T&... fields)
    {
        (writeBytes(&fields, sizeof(T)), ...);
    }

    /// `bits` is 0 to 32, and `value` fits into them.
    void writeBits(uint32_t value, int bits)
    {
        pending_ |= uint64_t(value) << pendingBits_;
        pendingBits_ += bits;
        if (pendingBits_ >= 32) {
            write(uint32_t(pending_));
            pending_ >>= 32;
            pendingBits_ -= 32;
        }
    }

    /// Pads the bits to a whole word.
    void finishWord()
    {
        if (pendingBits_ > 0)
            writeBits(0, 32 - pendingBits_);
    }

    /// Whether memory ran out on the way.
    bool failed() const { return failed_; }

private:
    Bytes& out_;
    uint64_t pending_ = 0;
    int pendingBits_ = 0;
    bool failed_ = false;
};

} // namespace CDRUtils
