#pragma once

#include <span>

namespace CDRUtils {

/// The sign of a transform's exponent.
enum class FftDirection { Forward = 1, Inverse = -1 };

/// One value from each of several sequences, which are transformed side by side in vector registers.
struct ComplexLanes {
    static constexpr int kCount = 8;

    float re[kCount];
    float im[kCount];
};

/// Transforms 2^m values in place. The forward direction divides by their number.
void fftRadix2(std::span<ComplexLanes> values, FftDirection direction);

} // namespace CDRUtils
