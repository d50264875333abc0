#pragma once

#include "cache/codec/byte_reader.h"

#include <cstdint>

namespace CDRUtils {

/// Reads bit fields, least significant bit first. Past the end it yields zeros, so that a decoding loop need only ask
/// overran() once it is through. Small enough for a hot loop to keep a copy in registers.
class BitReader {
public:
    /// After refill(), at least this many bits may be peeked at and skipped.
    static constexpr int kRefilledBits = 56;

    BitReader() = default;
    explicit BitReader(ByteSpan bytes) : cursor_(bytes.data()), end_(bytes.data() + bytes.size()) {}

    void refill()
    {
        if (end_ - cursor_ >= 8) [[likely]] {
            // The word's surplus bits are loaded again next time, to the same places.
            uint64_t word;
            std::memcpy(&word, cursor_, sizeof word);
            buffer_ |= word << buffered_;
            cursor_ += (63 - buffered_) >> 3;
            buffered_ |= kRefilledBits;
            return;
        }
        for (; buffered_ < kRefilledBits; buffered_ += 8) {
            if (cursor_ < end_)
                buffer_ |= std::to_integer<uint64_t>(*cursor_++) << buffered_;
            else
                padding_ += 8;
        }
    }

    /// `bits` is 0 to 32.
    uint32_t peek(int bits) const { return uint32_t(buffer_ & ((uint64_t(1) << bits) - 1)); }

    void skip(int bits)
    {
        buffer_ >>= bits;
        buffered_ -= bits;
    }

    uint32_t readBits(int bits)
    {
        refill();
        const uint32_t value = peek(bits);
        skip(bits);
        return value;
    }

    /// Negative once bits were taken that the stream does not have.
    int64_t bitsLeft() const { return (end_ - cursor_) * int64_t(8) + buffered_ - padding_; }

    bool overran() const { return bitsLeft() < 0; }

private:
    const std::byte* cursor_ = nullptr;
    const std::byte* end_ = nullptr;
    uint64_t buffer_ = 0;
    int buffered_ = 0;
    int64_t padding_ = 0; ///< Zero bits put into the buffer after the end.
};

} // namespace CDRUtils
