#pragma once

#include "kutils/color.h"
#include "kutils/numeric.h"

#include <array>
#include <emmintrin.h>

/// e^x within 1e-4 of its value. It is never 0 and never infinite; NaN counts as very negative.
inline float expApprox(float x)
{
    // Writes the power of two straight into a float's bits; the rational term corrects the mantissa. A march waits
    // for this result, so the conversions stay in vector registers, where they take half as long.
    const auto truncated = [](float value) { return _mm_cvttps_epi32(_mm_set1_ps(value)); };
    const auto twoToThe = [&](float power, float fraction) {
        const float bits = 27.728024f / (4.8425255f - fraction) + power + 121.274055f - 1.4901291f * fraction;
        return _mm_cvtss_f32(_mm_castsi128_ps(truncated(bits * 0x1p23f)));
    };

    const float power = x * 1.442695f;
    if (power > -1.0f && power < 0.0f) [[likely]] // Any step that lets half the light through.
        return twoToThe(power, power + 1.0f);
    const float clipped = KUtils::clampSafe(power, -126.0f, 127.0f);
    const float whole = _mm_cvtss_f32(_mm_cvtepi32_ps(truncated(clipped)));
    return twoToThe(clipped, clipped - whole + (power >= 0.0f ? 0.0f : 1.0f));
}

/// Four natural logarithms at once, each 0 where its argument is not positive.
std::array<float, 4> logApprox4(const std::array<float, 4>& x);

/// Each channel to the power of `exponent`, kept finite. Channels that are not positive give 0.
KUtils::Color powPerChannel(const KUtils::Color& base, float exponent);

/// Applies a gamma exponent to a colour that is premultiplied by `alpha`. Channels with no alpha stay as they are.
KUtils::Color applyColorExponent(const KUtils::Color& color, const KUtils::Color& alpha, float exponent);

/// Negative channels, and NaN, become 0.
inline KUtils::Color positivePart(const KUtils::Color& color)
{
    return color.map([](float channel) { return channel > 0.0f ? channel : 0.0f; });
}

/// What an opacity lets through: 1 - opacity, and never less than nothing.
inline KUtils::Color transmittanceOf(const KUtils::Color& opacity)
{
    return positivePart(opacity.complement());
}
