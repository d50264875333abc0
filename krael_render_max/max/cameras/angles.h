#pragma once

#include "cdrutils/vec.h"
#include "kutils/numeric.h"

inline constexpr float kTwoPi = 2.0f * KUtils::kPi;
inline constexpr float kHalfPi = 0.5f * KUtils::kPi;
inline constexpr float kInversePi = std::numbers::inv_pi_v<float>;
inline constexpr float kInverseTwoPi = 0.5f * kInversePi;

/// A field of view must be wider than this to span an image.
inline constexpr float kMinFieldOfView = 1e-6f;

constexpr float toRadians(float degrees)
{
    return float(degrees * (std::numbers::pi / 180.0));
}

constexpr float toDegrees(float radians)
{
    return float(radians * (180.0 / std::numbers::pi));
}

/// The equidistant projection: towards the side on which `direction` lies, as far as its angle from the z axis.
/// The z axis itself, forwards or backwards, and the zero vector give zero.
inline CDRUtils::Vec2f angularOffset(const KUtils::Vector& direction)
{
    constexpr float kOnAxis = 1e-4f;
    const KUtils::Vector unit = KUtils::normalizeOrZero(direction);
    const CDRUtils::Vec2f side{unit.x, unit.y};
    const float offAxis = side.length();
    if (offAxis < kOnAxis)
        return {0.0f, 0.0f};
    return side / offAxis * std::acos(KUtils::clampSafe(unit.z / unit.length(), -1.0f, 1.0f));
}
