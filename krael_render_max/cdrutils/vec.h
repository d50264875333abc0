#pragma once

#include "kutils/vector.h"

#include <cstdint>

namespace CDRUtils {

/// A cell of a grid, or a grid's size in cells.
struct Vec3i {
    int32_t x, y, z;

    constexpr int32_t& operator[](int axis) { return axis == 0 ? x : axis == 1 ? y : z; }
    constexpr int32_t operator[](int axis) const { return axis == 0 ? x : axis == 1 ? y : z; }

    constexpr Vec3i operator+(const Vec3i& v) const { return {x + v.x, y + v.y, z + v.z}; }
    constexpr Vec3i operator-(const Vec3i& v) const { return {x - v.x, y - v.y, z - v.z}; }
    constexpr bool operator==(const Vec3i&) const = default;

    constexpr KUtils::Vector toVector() const { return {float(x), float(y), float(z)}; }
};

constexpr int64_t cellCount(const Vec3i& size)
{
    return int64_t(size.x) * size.y * size.z;
}

/// Grids are stored with x running fastest.
constexpr int64_t cellIndex(const Vec3i& size, const Vec3i& cell)
{
    return cell.x + size.x * (cell.y + int64_t(size.y) * cell.z);
}

constexpr Vec3i cellAt(const Vec3i& size, int64_t index)
{
    const int64_t row = index / size.x;
    return {int32_t(index % size.x), int32_t(row % size.y), int32_t(row / size.y)};
}

constexpr bool containsCell(const Vec3i& size, const Vec3i& cell)
{
    return cell.x >= 0 && cell.x < size.x && cell.y >= 0 && cell.y < size.y && cell.z >= 0 && cell.z < size.z;
}

struct Vec2f {
    float x, y;

    constexpr Vec2f operator-() const { return {-x, -y}; }
    constexpr Vec2f operator+(const Vec2f& v) const { return {x + v.x, y + v.y}; }
    constexpr Vec2f operator-(const Vec2f& v) const { return {x - v.x, y - v.y}; }
    constexpr Vec2f operator*(float s) const { return {x * s, y * s}; }
    constexpr Vec2f operator/(float s) const { return {x / s, y / s}; }
    constexpr Vec2f& operator+=(const Vec2f& v) { return *this = *this + v; }
    constexpr Vec2f& operator-=(const Vec2f& v) { return *this = *this - v; }
    constexpr bool operator==(const Vec2f&) const = default;

    float length() const { return std::sqrt(x * x + y * y); }
    bool isFinite() const { return std::isfinite(x) && std::isfinite(y); }
};

} // namespace CDRUtils
