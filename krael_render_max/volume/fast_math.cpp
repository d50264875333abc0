/*
 * Raises colours to a power through a fast logarithm. `applyColorExponent` divides out the alpha,
 * has `powPerChannel` raise the result, and multiplies the alpha back in; `powPerChannel` gets its
 * logarithms from `logApprox4`, whose spare fourth lane it fills with 1.
 */
#include "volume/fast_math.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

using KUtils::Color;

std::array<float, 4> logApprox4(const std::array<float, 4>& x)
{
    // The minimax polynomial of (ln(1 + z) - z + z^2 / 2) / z^3 for 1 + z in [sqrt(1/2), sqrt(2)].
    static constexpr float kPolynomial[] = {0.070376836f, -0.1151461f, 0.116769984f, -0.12420141f, 0.14249323f,
                                            -0.16668057f, 0.20000714f, -0.24999994f, 0.3333333f};
    // ln 2 in two parts, the first of which multiplies any exponent exactly.
    constexpr float kLn2High = 0.693359375f;
    constexpr float kLn2Low = -0.00021219444f;
    constexpr int32_t kSqrtHalfBits = std::bit_cast<int32_t>(0.70710677f);
    constexpr int32_t kSmallestNormalBits = std::bit_cast<int32_t>(std::numeric_limits<float>::min());
    constexpr int kMantissaBits = 23;

    std::array<float, 4> result;
    for (int lane = 0; lane < 4; ++lane) { // No branches, so that the lanes become one vector.
        const int32_t raw = std::bit_cast<int32_t>(x[lane]);
        // Zero, negative and subnormal inputs are raised to the smallest normal float, so that the
        // exponent arithmetic below holds.
        const int32_t bits = raw > kSmallestNormalBits ? raw : kSmallestNormalBits;
        // Splits x so that the remaining factor lies around 1, between sqrt(1/2) and sqrt(2): 3
        // becomes 0.75 * 2^2, with exponent 2 and z = -0.25.
        const int32_t exponent = (bits - kSqrtHalfBits) >> kMantissaBits;
        const float z = std::bit_cast<float>(bits - (exponent << kMantissaBits)) - 1.0f;

        float series = 0.0f;
#pragma GCC unroll 9
        for (float coefficient : kPolynomial)
            series = series * z + coefficient;
        const float tail = series * z * (z * z) + float(exponent) * kLn2Low - 0.5f * (z * z);
        const float logarithm = z + tail + float(exponent) * kLn2High;
        // The mask is all ones for a positive x and zero otherwise, NaN included.
        result[lane] = std::bit_cast<float>(std::bit_cast<int32_t>(logarithm) & -int32_t(x[lane] > 0.0f));
    }
    return result;
}

Color powPerChannel(const Color& base, float exponent)
{
    constexpr float kLargestExponent = 88.37626f;
    const std::array<float, 4> logarithms = logApprox4({base.r, base.g, base.b, 1.0f});
    const auto channel = [&](int i) {
        // The clamp keeps `std::exp` finite. The test on the base is still needed: its logarithm
        // of 0 would otherwise give 1.
        const float power = KUtils::clampSafe(exponent * logarithms[i], -kLargestExponent, kLargestExponent);
        return base[i] > 0.0f ? std::exp(power) : 0.0f;
    };
    return {channel(0), channel(1), channel(2)};
}

Color applyColorExponent(const Color& color, const Color& alpha, float exponent)
{
    constexpr float kLeastAlpha = 1e-6f;
    if (exponent == 1.0f || !(alpha.sum() >= kLeastAlpha))
        return color;
    // With colour 0.2, alpha 0.8 and exponent 2, 0.25 is squared to 0.0625 and gives 0.05.
    const Color corrected = alpha * powPerChannel(divOrZero(color, alpha), exponent);
    // Without this choice, light in a channel with zero alpha would be multiplied away.
    const auto channel = [&](int i) { return alpha[i] > 0.0f ? corrected[i] : color[i]; };
    return {channel(0), channel(1), channel(2)};
}
