#pragma once

#include "cdrutils/vec.h"
#include "kutils/numeric.h"

#include <cstdint>

/// A point's place among the cells of a grid, for blending data that is kept per cell.
struct CellWeights {
    /// The grid needs at least one cell. Any point is safe; between -1 and 0 the weights extrapolate.
    CellWeights(const CDRUtils::Vec3i& gridSize, const KUtils::Vector& point)
        : strides{1, gridSize.x, int64_t(gridSize.x) * gridSize.y}
    {
#pragma GCC unroll 3
        for (int axis = 0; axis < 3; ++axis) {
            const int32_t last = gridSize[axis] - 1;
            const float coordinate = point[axis] > -1.0f ? point[axis] : 0.0f;
            if (coordinate < float(last) && last > 0) {
                cell[axis] = int32_t(coordinate);
                fraction[axis] = coordinate - float(cell[axis]);
            } else {
                cell[axis] = last;
                borderMask |= 1u << axis;
            }
        }
        index = CDRUtils::cellIndex(gridSize, cell);
    }

    /// Calls `visit(cellIndex, weight)` for each of the up to eight cells around the point, x fastest.
    template <typename Visit>
    void forEachCorner(Visit&& visit) const
    {
#pragma GCC unroll 8
        for (uint32_t corner = 0; corner < 8; ++corner) {
            if (!(corner & borderMask))
                visit(cornerIndex(corner), cornerWeight(corner));
        }
    }

    /// Bits 0, 1 and 2 of `corner` choose the upper neighbour in x, y and z.
    int64_t cornerIndex(uint32_t corner) const
    {
        return index + (corner & 1 ? strides[0] : 0) + (corner & 2 ? strides[1] : 0) + (corner & 4 ? strides[2] : 0);
    }

    float cornerWeight(uint32_t corner) const
    {
        const auto along = [&](int axis) { return corner >> axis & 1 ? fraction[axis] : 1.0f - fraction[axis]; };
        return along(0) * along(1) * along(2);
    }

    CDRUtils::Vec3i cell{}; ///< The lower corner.
    int64_t index = 0;      ///< Its linear index.
    int64_t strides[3];
    KUtils::Vector fraction{}; ///< The weight of the upper neighbour on each axis.
    uint32_t borderMask = 0;   ///< Bit i is set when there is no upper neighbour on axis i.
};
