#pragma once

#include <algorithm>
#include <cstdint>

/// The 48-bit linear congruential generator of POSIX's drand48, with a state of its own.
class TP_Random48 {
public:
    void srand48(int32_t seed) { state_ = uint64_t(uint32_t(seed)) << 16 | kSeedLowBits; }

    /// In [0, 1).
    float drand48()
    {
        state_ = (state_ * 0x5DEECE66Du + 0xBu) & kStateMask;
        return std::min(float(int64_t(state_)) * 0x1p-48f, kBelowOne);
    }

private:
    static constexpr uint64_t kSeedLowBits = 0x330E;
    static constexpr uint64_t kStateMask = (uint64_t(1) << 48) - 1;
    static constexpr float kBelowOne = 1.0f - 0x1p-24f; ///< Rounding to float could otherwise reach 1.

    uint64_t state_ = kSeedLowBits;
};
