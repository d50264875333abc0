#include "volume/splat.h"

#include <cmath>

using CDRUtils::Vec3i;
using KUtils::Color;
using KUtils::Vector;

namespace {

/// Calls `add(cellIndex, weight)` for those of the eight cells around the point that exist.
template <typename Add>
void splat(const Vec3i& size, const Vector& point, Add&& add)
{
    for (int axis = 0; axis < 3; ++axis) {
        if (!(point[axis] > -1.0f && point[axis] < float(size[axis])))
            return;
    }

    const Vec3i lower{int(std::floor(point.x)), int(std::floor(point.y)), int(std::floor(point.z))};
    const Vector fraction = point - lower.toVector();
#pragma GCC unroll 8
    for (int corner = 0; corner < 8; ++corner) {
        const Vec3i side{corner & 1, corner >> 1 & 1, corner >> 2};
        const auto along = [&](int axis) { return side[axis] ? fraction[axis] : 1.0f - fraction[axis]; };
        if (containsCell(size, lower + side))
            add(cellIndex(size, lower + side), along(0) * along(1) * along(2));
    }
}

} // namespace

void splatScalarTrilinear(float* grid, const Vec3i& size, const Vector& point, float value)
{
    splat(size, point, [&](int64_t cell, float weight) { grid[cell] += weight * value; });
}

void splatColorTrilinear(Color* grid, const Vec3i& size, const Vector& point, const Color& value)
{
    splatColorTrilinearWeighted(grid, size, point, value, nullptr);
}

void splatColorTrilinearWeighted(Color* grid, const Vec3i& size, const Vector& point, const Color& value,
                                 float* weights)
{
    splat(size, point, [&](int64_t cell, float weight) {
        grid[cell] += value * weight;
        if (weights)
            weights[cell] += weight;
    });
}
