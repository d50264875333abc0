#pragma once

#include "kutils/color.h"
#include "kutils/numeric.h"

#include <array>
#include <bit>
#include <cstdint>

/// e^x within 1e-4 of its value. It is never 0 and never infinite; NaN counts as very negative.
inline float expApprox(float x)
{
    // Writes the power of two straight into a float's bits; the rational term corrects the mantissa.
    const float power = x * 1.442695f;
    const float clipped = KUtils::clampSafe(power, -126.0f, 127.0f);
    const float fraction = clipped - float(int32_t(clipped)) + (power >= 0.0f ? 0.0f : 1.0f);
    const float bits = 27.728024f / (4.8425255f - fraction) + clipped + 121.274055f - 1.4901291f * fraction;
    return std::bit_cast<float>(int32_t(bits * 8388608.0f));
}

/// Four natural logarithms at once, each 0 where its argument is not positive.
std::array<float, 4> logApprox4(const std::array<float, 4>& x);

/// Each channel to the power of `exponent`, kept finite. Channels that are not positive give 0.
KUtils::Color powPerChannel(const KUtils::Color& base, float exponent);

/// Applies a gamma exponent to a colour that is premultiplied by `alpha`. Channels with no alpha stay as they are.
KUtils::Color applyColourExponent(const KUtils::Color& colour, const KUtils::Color& alpha, float exponent);

/// What an opacity lets through: 1 - opacity, and never less than nothing.
inline KUtils::Color transmittanceOf(const KUtils::Color& opacity)
{
    return opacity.complement().map([](float channel) { return channel > 0.0f ? channel : 0.0f; });
}
