/*
 * Checks a radix-2 Fourier transform against the plain sum, then a spectrum object that forward
 * fills, a filter may change and inverse reads back. Expected values are worked out apart from the
 * tested code, from the input cells or from the formula of a single wave. The inverse is given no
 * size and works on what the last forward left, so the calls must come in that order.
 */
#include "precompute/displacement/cos_spectrum.h"
#include "precompute/displacement/radial_profile.h"
#include "tests/support/thread_pool.h"

#include <gtest/gtest.h>

#include <complex>
#include <numbers>
#include <random>

using namespace CDRUtils;

namespace {

// The seed is fixed, so every call returns the same sequence, in steps of 0.001 from 0 to 1.
std::vector<float> noise(size_t count)
{
    std::mt19937 random(1);
    std::vector<float> values(count);
    for (float& value : values)
        value = float(random() % 1001) / 1000;
    return values;
}

TEST(Fft, MatchesTheDirectTransform)
{
    constexpr int kLength = 64, kLane = 5;
    const std::vector<float> input = noise(2 * kLength);
    for (const FftDirection direction : {FftDirection::Forward, FftDirection::Inverse}) {
        std::vector<ComplexLanes> values(kLength);
        for (int i = 0; i < kLength; ++i) {
            values[i].re[kLane] = input[2 * i];
            values[i].im[kLane] = input[2 * i + 1];
        }
        fftRadix2(values, direction);

        // The forward transform divides by the length, so its result is multiplied by 64 before it
        // is compared with the plain sum. The inverse is not scaled.
        const double scale = direction == FftDirection::Forward ? kLength : 1;
        for (int k = 0; k < kLength; ++k) {
            std::complex<double> sum;
            for (int i = 0; i < kLength; ++i)
                sum += std::complex<double>(input[2 * i], input[2 * i + 1]) *
                       std::polar(1.0, int(direction) * 2 * std::numbers::pi * k * i / kLength);
            EXPECT_NEAR(values[k].re[kLane] * scale, sum.real(), 1e-4);
            EXPECT_NEAR(values[k].im[kLane] * scale, sum.imag(), 1e-4);
        }
    }
}

TEST(CosSpectrum, ThereAndBackAveragesEachCellWithItsLowerNeighbors)
{
    const TestSupport::ScopedThreadPool pool;
    CosSpectrum spectrum;
    spectrum.initThreads(3);
    for (const Vec3i size : {Vec3i{32, 16, 8}, {1, 2, 4}, {5, 9, 3}}) {
        const std::vector<float> input = noise(2 * cellCount(size));
        // Starts as a copy so that the odd slots, which a stride of 2 must skip, can be compared
        // with the input afterwards.
        std::vector<float> output = input;
        ASSERT_TRUE(spectrum.forward(input.data(), size, 2) && spectrum.inverse(output.data(), 2));
        for (int64_t i = 0; i < cellCount(size); ++i) {
            float mean = 0.0f;
            for (int corner = 0; corner < 8; ++corner) {
                // The corners are offsets of 0 or 1 on each axis, clamped at the lower walls. Cell
                // (1, 0, 0) therefore gets half of its own value and half of that of cell (0, 0,
                // 0).
                const Vec3i at = cellAt(size, i) - cellAt({2, 2, 2}, corner);
                mean += input[2 * cellIndex(size, {std::max(at.x, 0), std::max(at.y, 0), std::max(at.z, 0)})] / 8;
            }
            ASSERT_NEAR(output[2 * i], mean, 1e-4f);
            ASSERT_EQ(output[2 * i + 1], input[2 * i + 1]);
        }
    }
    // An empty grid, and one of 2^87 cells that overflows a 64-bit count, must be turned down
    // before the null data is read.
    EXPECT_FALSE(spectrum.forward(nullptr, {4, 0, 4}));
    EXPECT_FALSE(spectrum.forward(nullptr, {1 << 29, 1 << 29, 1 << 29}));
    EXPECT_FALSE(spectrum.inverse(nullptr));
}

TEST(CosSpectrum, FiltersKeepTheMeanAndDampAWaveByItsFrequency)
{
    constexpr Vec3i kSize{4, 32, 2};
    constexpr float kFrequency = 0.125f, kTurn = 2 * std::numbers::pi_v<float>;
    // The 2 is the length given to filterLowPass: (2π · 2 · 0.125)² is about 2.467, which leaves a
    // gain of about 0.288.
    const float lowPassGain = 1 / (1 + std::pow(kTurn * 2 * kFrequency, 2.0f));
    for (const bool lowPass : {true, false}) {
        std::vector<float> values(cellCount(kSize));
        for (size_t i = 0; i < values.size(); ++i)
            values[i] = 3.0f + std::cos(kTurn * kFrequency * (float(cellAt(kSize, i).y) + 0.5f));

        CosSpectrum spectrum;
        ASSERT_TRUE(spectrum.forward(values.data(), kSize));
        lowPass ? spectrum.filterLowPass(2.0f) : spectrum.filterRadialProfile();
        ASSERT_TRUE(spectrum.inverse(values.data()));

        // The cosine comes from averaging neighbours, since the mean of cos(w(y + 0.5)) and
        // cos(w(y - 0.5)) is cos(wy) · cos(w / 2). With w = π/4 that factor is about 0.924.
        const float gain = (lowPass ? lowPassGain : 0.563111f) * std::cos(kTurn * kFrequency / 2);
        for (size_t i = 0; i < values.size(); ++i)
            ASSERT_NEAR(values[i], 3.0f + gain * std::cos(kTurn * kFrequency * float(cellAt(kSize, i).y)), 1e-4f);
    }
}

TEST(RadialProfile, FallsToOneShallowNegativeLobe)
{
    const auto entry = [](int i) { return radialProfile(float(i) / 512); };
    for (int i = 1; i <= 256; ++i) {
        // The profile falls strictly up to 215/512, about 0.42, and from there to 0.5 it must not
        // fall again.
        EXPECT_EQ(entry(i) < entry(i - 1), i <= 215) << i;
        // The sign changes between 197/512 and 198/512, so the lobe starts near 0.385.
        EXPECT_EQ(entry(i) > 0.0f, i <= 197) << i;
    }
    EXPECT_EQ(radialProfile(0.8f), 0.0f);
}

} // namespace
