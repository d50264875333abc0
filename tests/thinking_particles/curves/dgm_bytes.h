// Curve files built by hand, field by field.
#pragma once

#include <cstdint>
#include <string>

namespace TestSupport {

template <class... Fields>
std::string bytesOf(const Fields&... fields)
{
    std::string bytes;
    (bytes.append(reinterpret_cast<const char*>(&fields), sizeof fields), ...);
    return bytes;
}

/// x from 10 to 30, y from -1 to 3.
inline std::string dgmSettings(int16_t flags)
{
    return bytesOf(20.0f, 4.0f, 10.0f, -1.0f, flags, 1.0f, 2.0f, 3.0f, 4.0f);
}

/// Knots with the values (15, 0), smooth, and (25, 2), a corner.
inline std::string bezierDgm()
{
    return bytesOf(56320, 6) + bytesOf(0.125f, 0.25f, 1, 0.25f, 0.25f, 1, 0.375f, 0.25f, 1) +
           bytesOf(0.625f, 0.75f, 1, 0.75f, 0.75f, 0, 0.875f, 0.5f, 1) + dgmSettings(0) + bytesOf(0);
}

/// The record of a straight spline with two keys.
inline std::string splineRecord(int32_t flags, float first, float second)
{
    return bytesOf(2, flags, 0.0f, 0.0f, second - first, first, 0.0f, 0.0f, second - first, second);
}

/// Keys with the values (15, 0) and (25, 1).
inline std::string splineDgm()
{
    return bytesOf(56320, 2, 0.25f, 0.25f, 1, 0.75f, 0.5f, 1) + dgmSettings(0x300) + bytesOf(1, 80) +
           splineRecord(2, 0.25f, 0.75f) + splineRecord(0, 0.25f, 0.5f) + bytesOf(0);
}

} // namespace TestSupport
