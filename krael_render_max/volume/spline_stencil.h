#pragma once

#include "cache/grid_channel_proxy.h"
#include "kutils/numeric.h"

#include <array>

/// The three cells around a coordinate on one axis, with their weights.
struct SplineTaps {
    std::array<int, 3> cells;
    std::array<float, 3> weights;

    /// The uniform quadratic B-spline around the cell nearest to `coordinate`, which is not negative.
    static SplineTaps around(float coordinate)
    {
        const int center = int(coordinate + 0.5f);
        const float t = coordinate - (float(center) - 0.5f);
        const float halfSquare = 0.5f * t * t;
        return {{center - 1, center, center + 1}, {halfSquare - t + 0.5f, t - t * t + 0.5f, halfSquare}};
    }

    /// Whether all three cells of `around` lie on an axis of `size` cells.
    static bool fitInside(float coordinate, int size)
    {
        return coordinate >= 0.5f && coordinate + 0.5f < float(size - 1);
    }

    /// In the outermost half cells the spline gives way to the straight line that continues it. Axes too short for
    /// a spline are read at their first cell.
    static SplineTaps clamped(float coordinate, int size)
    {
        if (fitInside(coordinate, size))
            return around(coordinate);
        if (size < 3)
            return {{0, 0, 0}, {1.0f, 0.0f, 0.0f}};
        const int lower = coordinate >= 0.5f ? size - 2 : 0;
        const float t = KUtils::clampSafe(coordinate - float(lower), 0.0f, 1.0f);
        return {{lower, lower + 1, lower + 1}, {1.0f - t, t, 0.0f}};
    }

    /// `coordinate` lies in [0, size).
    static SplineTaps periodic(float coordinate, int size)
    {
        SplineTaps taps = around(coordinate);
        for (int& cell : taps.cells)
            cell = (cell + size) % size;
        return taps;
    }

    /// The weighted sum of `tap(0)`, `tap(1)` and `tap(2)`.
    template <typename Tap>
    [[gnu::always_inline]] auto blend(Tap&& tap) const
    {
        return tap(0) * weights[0] + tap(1) * weights[1] + tap(2) * weights[2];
    }
};

/// The 27 cells around a point with their B-spline weights. Serves all channels of one resolution.
struct SplineStencil {
    SplineTaps x, y, z;

    /// For any taps.
    template <typename T>
    T sum(const GridChannelStorage<T>& storage) const
    {
        return z.blend([&](int k) {
            return y.blend([&](int j) {
                const int64_t row = cellIndex(storage.resolution, {0, y.cells[j], z.cells[k]});
                return x.blend([&](int i) { return storage.read(row + x.cells[i]); });
            });
        });
    }

    /// For consecutive taps, which a dense grid finds by strides and a held grid sums in one call.
    template <typename T>
    [[gnu::always_inline]] T sumInterior(const GridChannelStorage<T>& storage) const;

    /// The same for a dense grid, without the held grid's weights beside the loop of its caller.
    template <typename T>
    [[gnu::always_inline]] T sumDense(const GridChannelStorage<T>& storage) const;
};

/// An interior stencil as the reader libraries take it: 27 weights x fastest, then y, then z, around the centre.
/// Worked out once for all the held grids of a sample.
struct HeldSplineCube {
    explicit HeldSplineCube(const SplineStencil& stencil)
        : center{stencil.x.cells[1], stencil.y.cells[1], stencil.z.cells[1]}
    {
        // Unrolled, as the loop's divisions would cost several times the reader library's sum.
#pragma GCC unroll 27
        for (int tap = 0; tap < 27; ++tap)
            weights[tap] = stencil.x.weights[tap % 3] * stencil.y.weights[tap / 3 % 3] * stencil.z.weights[tap / 9];
    }

    template <typename T>
    T sum(const GridChannelStorage<T>& storage) const
    {
        return T(vdbSumCube3x3(storage.vdbGrid, storage.vdbGridIndex, center, weights, 0.0f));
    }

    int center[3];
    float weights[27];
};

template <typename T>
[[gnu::always_inline]] inline T SplineStencil::sumInterior(const GridChannelStorage<T>& storage) const
{
    return storage.isVDB ? HeldSplineCube(*this).sum(storage) : sumDense(storage);
}

template <typename T>
[[gnu::always_inline]] inline T SplineStencil::sumDense(const GridChannelStorage<T>& storage) const
{
    const int64_t rowStride = storage.resolution.x;
    const int64_t planeStride = rowStride * storage.resolution.y;
    const T* const corner = storage.data.begin() + x.cells[0] + y.cells[0] * rowStride + z.cells[0] * planeStride;
    const auto row = [&](const T* v) { return x.blend([v](int i) { return v[i]; }); };
    const auto plane = [&](const T* v) { return y.blend([&](int j) { return row(v + j * rowStride); }); };
    return z.blend([&](int k) { return plane(corner + k * planeStride); });
}
