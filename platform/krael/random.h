#pragma once

#include "kutils/numeric.h"
#include "kutils/vector.h"

#include <cmath>
#include <cstdint>

namespace KUtils {

/// Where a context stands in the renderer's random sequences. Equal states give equal numbers.
struct SampleState {
    uint32_t index = 0; ///< Which sample this is,
    uint32_t path = 0;  ///< by which way the ray was reached,
    uint32_t draws = 0; ///< and how many numbers and children it has drawn.
};

/// Thirty-two well-mixed bits that depend on the whole state and on `salt`.
constexpr uint32_t hashOf(const SampleState& state, uint32_t salt)
{
    uint64_t x = (uint64_t{state.index} << 32 | state.path) + (uint64_t{salt} << 32 | state.draws) * 0x9e3779b97f4a7c15;
    x = (x ^ x >> 30) * 0xbf58476d1ce4e5b9;
    x = (x ^ x >> 27) * 0x94d049bb133111eb;
    return static_cast<uint32_t>(x >> 32);
}

/// The same as a number in [0, 1).
constexpr float randomAt(const SampleState& state, uint32_t salt)
{
    return static_cast<float>(hashOf(state, salt) >> 8) * 0x1p-24f;
}

/// Spreads two numbers in [0, 1) evenly over the sphere.
inline Vector pointOnUnitSphere(float height, float turn)
{
    const float z = 1.0f - 2.0f * height;
    const float radius = std::sqrt(1.0f - z * z);
    const float azimuth = 2.0f * kPi * turn;
    return {radius * std::cos(azimuth), radius * std::sin(azimuth), z};
}

} // namespace KUtils
