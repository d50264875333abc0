#include "host/readers/sparse_grid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using CDRUtils::Vec3i;
using Readers::CellBox;
using Readers::SparseGrid;

namespace {

constexpr Vec3i kSize = {21, 19, 18}; ///< Three bricks along each axis, the last ones incomplete.
constexpr float kBackground = 0.25f;

/// The grid, and the same cells kept densely.
struct Grids {
    SparseGrid sparse{kSize, kBackground};
    std::vector<float> dense = std::vector<float>(size_t(cellCount(kSize)), kBackground);

    void fill(const CellBox& cells, float value)
    {
        if (cells.min == cells.max)
            sparse.set(cells.min, value, true);
        else
            sparse.fill(cells, value, true);
        Readers::forEachCell(cells, [&](const Vec3i& cell) { dense[size_t(cellIndex(kSize, cell))] = value; });
    }

    /// Every cube of the width, from every cell, clamped into the grid.
    template <int Width>
    void expectCubes() const
    {
        bool same = true;
        Readers::forEachCell({{0, 0, 0}, kSize - Vec3i{1, 1, 1}}, [&](const Vec3i& corner) {
            std::vector<float> seen, expected;
            sparse.forEachInCube<Width>(corner, [&](float value) { seen.push_back(value); });
            Readers::forEachCell({corner, corner + Vec3i{Width - 1, Width - 1, Width - 1}}, [&](Vec3i cell) {
                for (int axis = 0; axis < 3; ++axis)
                    cell[axis] = std::min(cell[axis], kSize[axis] - 1);
                expected.push_back(dense[size_t(cellIndex(kSize, cell))]);
            });
            if (same && seen != expected) {
                same = false;
                ADD_FAILURE() << "the cube of width " << Width << " from " << corner.x << ", " << corner.y << ", "
                              << corner.z << " holds " << testing::PrintToString(seen) << ", not "
                              << testing::PrintToString(expected);
            }
        });
    }
};

TEST(SparseGridTest, CubesSeeEveryWriteInWhicheverBricksTheyCross)
{
    struct Write {
        CellBox cells; ///< A single cell is set, a box filled.
        float value;
    };
    const Write writes[] = {
        {{{8, 8, 8}, {15, 15, 15}}, 2.0f},  // a whole brick, which becomes a shared one
        {{{0, 8, 8}, {7, 15, 15}}, 2.0f},   // the one below it, with the same value
        {{{16, 0, 0}, {20, 18, 17}}, 3.0f}, // the incomplete bricks at the end of x
        {{{8, 8, 8}, {8, 8, 8}}, -1.0f},    // the lowest cell of a shared brick, in seven other bricks
        {{{5, 16, 3}, {12, 16, 9}}, 0.5f},  // part of the lower face of two bricks
        {{{0, 0, 0}, {15, 15, 15}}, 2.0f},  // eight whole bricks, some of them shared already
        {{{8, 0, 8}, {8, 18, 8}}, 7.0f},    // a row of cells through three bricks
        {{{16, 8, 16}, {16, 8, 16}}, 3.0f}, // a cell given the value that it has
        {{{0, 0, 0}, {20, 18, 17}}, 0.25f}, // everything back to the background
    };
    Grids grids;
    for (const Write& write : writes) {
        grids.fill(write.cells, write.value);
        grids.expectCubes<2>();
        grids.expectCubes<3>();
    }
}

} // namespace
