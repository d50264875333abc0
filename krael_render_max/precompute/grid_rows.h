#pragma once

#include "cdrutils/vec.h"

/// The lines of cells along one axis of a grid, for separable filters. They are numbered in the order in which they
/// start in memory, so rows with close numbers share cache lines. The grid must not be empty.
struct GridRows {
    GridRows(const CDRUtils::Vec3i& size, int axis)
        : length(size[axis]), stride(cellIndex(size, {axis == 0, axis == 1, axis == 2})),
          count(cellCount(size) / length)
    {}

    int64_t firstCell(int64_t row) const { return row % stride + row / stride * stride * length; }

    int length;
    int64_t stride;
    int64_t count;
};
