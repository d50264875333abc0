#pragma once

#include "kutils/numeric.h"
#include "kutils/transform.h"

namespace KUtils {

/// An axis-aligned box, faces included.
struct Box {
    Vector pmin, pmax;

    /// Holds nothing, and grows to whatever is added first.
    static constexpr Box empty() { return {Vector(kLargeFloat), Vector(-kLargeFloat)}; }
    static constexpr Box around(const Vector& center, float radius)
    {
        return {center - Vector(radius), center + Vector(radius)};
    }

    constexpr Box& operator+=(const Vector& p) { return *this += Box{p, p}; }
    constexpr Box& operator+=(const Box& b) { return *this = {minPerAxis(pmin, b.pmin), maxPerAxis(pmax, b.pmax)}; }
    constexpr bool operator==(const Box&) const = default;

    constexpr bool isEmpty() const { return !(pmin.x <= pmax.x && pmin.y <= pmax.y && pmin.z <= pmax.z); }
    constexpr Vector size() const { return pmax - pmin; }
    constexpr Vector center() const { return (pmin + pmax) * 0.5f; }
    constexpr Box widened(float margin) const { return {pmin - Vector(margin), pmax + Vector(margin)}; }

    /// Bits 0, 1 and 2 of `index` choose the high side in x, y and z.
    constexpr Vector corner(int index) const
    {
        return {index & 1 ? pmax.x : pmin.x, index & 2 ? pmax.y : pmin.y, index & 4 ? pmax.z : pmin.z};
    }

    constexpr bool contains(const Vector& p) const
    {
        return p.x >= pmin.x && p.x <= pmax.x && p.y >= pmin.y && p.y <= pmax.y && p.z >= pmin.z && p.z <= pmax.z;
    }
};

/// The box around the eight mapped corners.
constexpr Box transformBox(const Transform& transform, const Box& box)
{
    Box result = Box::empty();
    for (int i = 0; i < 8; ++i)
        result += transform * box.corner(i);
    return result;
}

/// The squared distance from `p` to the nearest point of the box; 0 inside.
constexpr float boxDistanceSquared(const Box& box, const Vector& p)
{
    return (p - minPerAxis(maxPerAxis(p, box.pmin), box.pmax)).lengthSqr();
}

} // namespace KUtils
