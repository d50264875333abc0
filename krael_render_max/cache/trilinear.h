#pragma once

#include "cache/grid_channel_proxy.h"
#include "kutils/vector.h"

#include <algorithm>
#include <array>

/// The two neighbouring cells around a coordinate on one axis.
struct AxisSpan {
    int lower;
    int upper;
    float fraction; ///< The weight of the upper cell.

    /// Clamps `coordinate` to an axis of `size` >= 1 cells. NaN counts as 0.
    static AxisSpan clamped(float coordinate, int size)
    {
        const int last = size - 1;
        if (!(coordinate > 0.0f))
            return {0, std::min(1, last), 0.0f};
        if (coordinate >= float(last))
            return {last, last, 0.0f};
        const int lower = int(coordinate);
        return {lower, lower + 1, coordinate - float(lower)};
    }
};

/// The eight cells around a point with their trilinear weights, x fastest. Serves all channels of one resolution.
struct TrilinearStencil {
    std::array<int, 3> cell; ///< The lower corner.
    std::array<int64_t, 8> indices;
    std::array<float, 8> weights;

    TrilinearStencil(const CDRUtils::Vec3i& resolution, AxisSpan x, AxisSpan y, AxisSpan z)
        : cell{x.lower, y.lower, z.lower}
    {
        const int64_t rows[4] = {
            cellIndex(resolution, {0, y.lower, z.lower}), cellIndex(resolution, {0, y.upper, z.lower}),
            cellIndex(resolution, {0, y.lower, z.upper}), cellIndex(resolution, {0, y.upper, z.upper})};
        const float wx[2] = {1.0f - x.fraction, x.fraction};
        const float wy[2] = {1.0f - y.fraction, y.fraction};
        const float wz[2] = {1.0f - z.fraction, z.fraction};
#pragma GCC unroll 8
        for (int corner = 0; corner < 8; ++corner) {
            indices[corner] = rows[corner >> 1] + (corner & 1 ? x.upper : x.lower);
            weights[corner] = wx[corner & 1] * wy[(corner >> 1) & 1] * wz[corner >> 2];
        }
    }

    /// The stencil of `point`, in voxel space, clamped to a grid of at least one voxel.
    TrilinearStencil(const CDRUtils::Vec3i& resolution, const KUtils::Vector& point)
        : TrilinearStencil(resolution, AxisSpan::clamped(point.x, resolution.x),
                           AxisSpan::clamped(point.y, resolution.y), AxisSpan::clamped(point.z, resolution.z))
    {}

    template <class T>
    T sum(const GridChannelStorage<T>& storage) const
    {
        if (storage.isVDB)
            return T(vdbSumCube2x2(storage.vdbGrid, storage.vdbGridIndex, cell.data(), weights.data()));

        const T* values = storage.data.data();
        T total = values[indices[0]] * weights[0];
#pragma GCC unroll 8
        for (int corner = 1; corner < 8; ++corner)
            total += values[indices[corner]] * weights[corner];
        return total;
    }
};
