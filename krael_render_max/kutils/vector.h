#pragma once

#include <cmath>

namespace KUtils {

/// A point or a direction. Like a float, it is uninitialised unless constructed with values or `{}`.
struct Vector {
    float x, y, z;

    Vector() = default;
    constexpr Vector(float x, float y, float z) : x(x), y(y), z(z) {}
    constexpr explicit Vector(float all) : x(all), y(all), z(all) {}

    constexpr float& operator[](int axis) { return axis == 0 ? x : axis == 1 ? y : z; }
    constexpr float operator[](int axis) const { return axis == 0 ? x : axis == 1 ? y : z; }

    constexpr Vector operator-() const { return {-x, -y, -z}; }
    constexpr Vector operator+(const Vector& v) const { return {x + v.x, y + v.y, z + v.z}; }
    constexpr Vector operator-(const Vector& v) const { return {x - v.x, y - v.y, z - v.z}; }
    constexpr Vector operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vector operator/(float s) const { return {x / s, y / s, z / s}; }
    constexpr Vector& operator+=(const Vector& v) { return *this = *this + v; }
    constexpr Vector& operator-=(const Vector& v) { return *this = *this - v; }
    constexpr Vector& operator*=(float s) { return *this = *this * s; }
    constexpr Vector& operator/=(float s) { return *this = *this / s; }
    constexpr bool operator==(const Vector&) const = default;

    constexpr float lengthSqr() const { return x * x + y * y + z * z; }
    float length() const { return std::sqrt(lengthSqr()); }
    bool isFinite() const { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }
};

constexpr Vector operator*(float s, const Vector& v)
{
    return v * s;
}

constexpr float dot(const Vector& a, const Vector& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

constexpr Vector cross(const Vector& a, const Vector& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

/// The unit vector along `v`; not finite for the zero vector.
inline Vector normalize(const Vector& v)
{
    return v / v.length();
}

/// The unit vector along `v`; the zero vector stays zero.
inline Vector normalizeOrZero(const Vector& v)
{
    const float length = v.length();
    return length > 0.0f ? v / length : Vector{};
}

constexpr Vector mulPerAxis(const Vector& a, const Vector& b)
{
    return {a.x * b.x, a.y * b.y, a.z * b.z};
}

constexpr Vector divPerAxis(const Vector& a, const Vector& b)
{
    return {a.x / b.x, a.y / b.y, a.z / b.z};
}

/// A NaN in `b` is ignored.
constexpr Vector minPerAxis(const Vector& a, const Vector& b)
{
    return {b.x < a.x ? b.x : a.x, b.y < a.y ? b.y : a.y, b.z < a.z ? b.z : a.z};
}

/// A NaN in `b` is ignored.
constexpr Vector maxPerAxis(const Vector& a, const Vector& b)
{
    return {b.x > a.x ? b.x : a.x, b.y > a.y ? b.y : a.y, b.z > a.z ? b.z : a.z};
}

inline Vector absPerAxis(const Vector& v)
{
    return {std::abs(v.x), std::abs(v.y), std::abs(v.z)};
}

/// The coordinate axis that is closest to a right angle with `direction`; of equals, the first.
inline Vector leastAlignedAxis(const Vector& direction)
{
    const Vector size = absPerAxis(direction);
    const int lesser = size.y < size.x ? 1 : 0;
    Vector axis = {};
    axis[size.z < size[lesser] ? 2 : lesser] = 1.0f;
    return axis;
}

} // namespace KUtils
