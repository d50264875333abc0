#pragma once

#include <cstdint>
#include <limits>
#include <numbers>

namespace KUtils {

inline constexpr float kPi = std::numbers::pi_v<float>;

/// One step below `kPi`: the largest float that is less than pi.
inline constexpr float kAlmostPi = 3.1415925f;

/// The renderer's stand-in for an endless distance; its square is still finite.
inline constexpr float kLargeFloat = 1e18f;

template <typename T>
constexpr T sqr(T x)
{
    return x * x;
}

/// `a` at t = 0 and `b` at t = 1.
template <typename T>
constexpr T lerp(const T& a, const T& b, float t)
{
    return a * (1.0f - t) + b * t;
}

/// Like std::clamp, but NaN gives `low`, so the result is safe to convert to an index.
template <typename T>
constexpr T clampSafe(T x, T low, T high)
{
    x = x > low ? x : low;
    return x < high ? x : high;
}

/// Truncates towards zero like a cast, but is defined for every input: it saturates, and NaN gives 0.
template <typename Int = int32_t, typename Float>
constexpr Int saturatingCast(Float x)
{
    using Limits = std::numeric_limits<Int>;
    if (x >= Float(Limits::max()))
        return Limits::max();
    if (x <= Float(Limits::min()))
        return Limits::min();
    return x == x ? Int(x) : 0;
}

} // namespace KUtils
