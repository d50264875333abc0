#pragma once

#include "cdrutils/vec.h"
#include "kutils/numeric.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace Examples {

using CDRUtils::Vec3i;
using KUtils::Vector;

/// Calls `body(z)` for every z in [0, count) on all processors. The calls must not depend on each other.
template <typename Body>
void forEachSlice(int count, Body body)
{
    std::atomic<int> next = 0;
    std::vector<std::jthread> threads;
    for (unsigned i = 0; i < std::max(std::thread::hardware_concurrency(), 1u); ++i)
        threads.emplace_back([&] {
            for (int z; (z = next++) < count;)
                body(z);
        });
}

/// Calls `body(cell, index)` for every cell at least `margin` cells from the border, slices in parallel.
template <typename Body>
void forEachCell(const Vec3i& size, int margin, Body body)
{
    forEachSlice(size.z - 2 * margin, [&](int slice) {
        for (int y = margin; y < size.y - margin; ++y)
            for (int x = margin; x < size.x - margin; ++x) {
                const Vec3i cell{x, y, slice + margin};
                body(cell, cellIndex(size, cell));
            }
    });
}

/// A dense grid of values that sit at whole coordinates.
template <typename T>
class Field {
public:
    explicit Field(const Vec3i& size) : size_(size), values_(cellCount(size), T{}) {}

    const Vec3i& size() const { return size_; }
    const std::vector<T>& values() const { return values_; }

    /// How far the index moves for one cell along an axis.
    int64_t stride(int axis) const { return axis == 0 ? 1 : axis == 1 ? size_.x : int64_t(size_.x) * size_.y; }

    T& operator[](int64_t index) { return values_[index]; }
    const T& operator[](int64_t index) const { return values_[index]; }
    T& operator[](const Vec3i& cell) { return values_[cellIndex(size_, cell)]; }
    const T& operator[](const Vec3i& cell) const { return values_[cellIndex(size_, cell)]; }

    /// Combines the eight cells around `p`, which is clamped to the grid, with `blend(a, b, fraction)`.
    template <typename Blend>
    T gather(const Vector& p, Blend blend) const
    {
        const auto clamp = [](float x, int cells) { return KUtils::clampSafe(x, 0.0f, float(cells) - 1.001f); };
        const Vector inside(clamp(p.x, size_.x), clamp(p.y, size_.y), clamp(p.z, size_.z));
        const Vec3i cell{int(inside.x), int(inside.y), int(inside.z)};
        const Vector f = inside - cell.toVector();
        const auto row = [&](const T* v) { return blend(v[0], v[1], f.x); };
        const auto slice = [&](const T* v) { return blend(row(v), row(v + stride(1)), f.y); };
        return blend(slice(&(*this)[cell]), slice(&(*this)[cell] + stride(2)), f.z);
    }

    T sample(const Vector& p) const
    {
        return gather(p, [](const T& a, const T& b, float t) { return a + (b - a) * t; });
    }

private:
    Vec3i size_;
    std::vector<T> values_;
};

/// The curl at a cell off the border, by central differences.
inline Vector curlAt(const Field<Vector>& field, int64_t index)
{
    const auto slope = [&](int axis) { return field[index + field.stride(axis)] - field[index - field.stride(axis)]; };
    const Vector dx = slope(0), dy = slope(1), dz = slope(2);
    return Vector(dy.z - dz.y, dz.x - dx.z, dx.y - dy.x) * 0.5f;
}

/// The gradient at a cell off the border, by central differences.
inline Vector gradientAt(const Field<float>& field, int64_t index)
{
    const auto slope = [&](int axis) { return field[index + field.stride(axis)] - field[index - field.stride(axis)]; };
    return Vector(slope(0), slope(1), slope(2)) * 0.5f;
}

} // namespace Examples
