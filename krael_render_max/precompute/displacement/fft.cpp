/*
 * Transforms eight sequences at once, in place, by the radix-2 method. The values are put in
 * bit-reversed order, then merged by butterflies into spectra of 2, 4, 8 and more values, and the
 * forward direction scales the result. The number of values must be a power of two.
 */
#include "precompute/displacement/fft.h"

#include "kutils/numeric.h"

#include <cmath>
#include <utility>

namespace CDRUtils {
namespace {

void reverseIndexBits(std::span<ComplexLanes> values)
{
    // Counts `reversed` up from the top bit, with the carry running down: for 8 values it goes 4,
    // 2, 6, 1, 5, 3, 7.
    for (size_t i = 1, reversed = 0; i < values.size(); ++i) {
        size_t bit = values.size() / 2;
        for (; reversed & bit; bit /= 2)
            reversed ^= bit;
        reversed |= bit;
        // A pair comes up at both of its indices, and a second swap would undo the first.
        if (i < reversed)
            std::swap(values[i], values[reversed]);
    }
}

inline void butterfly(ComplexLanes& __restrict a, ComplexLanes& __restrict b, float twiddleRe, float twiddleIm)
{
#pragma omp simd
    for (int lane = 0; lane < ComplexLanes::kCount; ++lane) {
        const float re = twiddleRe * b.re[lane] - twiddleIm * b.im[lane];
        const float im = twiddleRe * b.im[lane] + twiddleIm * b.re[lane];
        // b is written first, as it needs a from before the sum is added.
        b.re[lane] = a.re[lane] - re;
        b.im[lane] = a.im[lane] - im;
        a.re[lane] += re;
        a.im[lane] += im;
    }
}

} // namespace

void fftRadix2(std::span<ComplexLanes> values, FftDirection direction)
{
    reverseIndexBits(values);
    for (size_t half = 1; half < values.size(); half *= 2) {
        // Not kPi: displaced surfaces have always been smoothed with this value.
        const float angle = float(direction) * KUtils::kAlmostPi / float(half);
        const float cosine = std::cos(angle), sine = std::sin(angle);
        float re = 1.0f, im = 0.0f;
        for (size_t offset = 0; offset < half; ++offset) {
            for (size_t i = offset; i < values.size(); i += 2 * half)
                butterfly(values[i], values[i + half], re, im);
            // Turns the twiddle factor by one angle; exchange() returns the old real part, which
            // the imaginary part needs.
            im = std::exchange(re, re * cosine - im * sine) * sine + im * cosine;
        }
    }

    if (direction == FftDirection::Forward) {
        const float scale = 1.0f / float(values.size());
        for (ComplexLanes& value : values) {
            for (int lane = 0; lane < ComplexLanes::kCount; ++lane) {
                value.re[lane] *= scale;
                value.im[lane] *= scale;
            }
        }
    }
}

} // namespace CDRUtils
