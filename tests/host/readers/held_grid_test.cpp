/*
 * Compares a grid held by the VDB library with a plain array of the same values, which serves as
 * the reference. Threads change the grid through the library's functions while the array stays as
 * it was; once they have finished, the same change is applied to the array and both are compared,
 * voxel by voxel and as cubes. The array therefore must not be updated before the threads are
 * done.
 */
#include "tests/support/held_grid.h"

#include <gmock/gmock.h>

#include <numeric>
#include <random>
#include <thread>

using CDRUtils::Vec3i;

namespace {

constexpr Vec3i kSize = {19, 10, 17}; ///< Several bricks, the last ones incomplete.
constexpr int kThreads = 5;

class HeldGridTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(loadVdbLibrary(nullptr, nullptr));
        std::mt19937 random(1);
        // Cells with z from 8 to 15 are 0, as is about a third of the rest. The others are
        // half-integers such as -49.5 or 0.5, never 0, so a 0 always means an empty cell. Weighted
        // sums of them are exact in float, which allows comparing for equality. The fixed seed
        // repeats the same values in each run.
        for (int64_t i = 0; i < cellCount(kSize); ++i)
            values.push_back(cellAt(kSize, i).z / 8 == 1 || random() % 3 == 0 ? 0.0f : float(random() % 100) - 49.5f);
        channel = TestSupport::heldChannel(kSize, values);
        grid = channel.storage->vdbGrid;
    }

    // The jthreads join when the vector is destroyed, so all work has ended when this returns.
    template <class Work>
    static void onAllThreads(Work work)
    {
        std::vector<std::jthread> threads;
        for (int i = 0; i < kThreads; ++i)
            threads.emplace_back(work, i);
    }

    /// Also the cubes, which see the voxels that a write has changed in every block of the grid that holds them.
    void expectValues(float factor, float addend)
    {
        for (float& value : values)
            value = value * factor + addend;
        for (size_t i = 0; i < values.size(); ++i)
            ASSERT_EQ(vdbReadVoxel(grid, 0, int64_t(i)), values[i]) << i;
        expectCubes();
    }

    /// Sums and ranges of the cubes of 2 and 3 cells from every cell agree with `values`.
    void expectCubes() const
    {
        float weights[27];
        std::iota(std::begin(weights), std::end(weights), 1.0f);

        for (int64_t i = 0; i < cellCount(kSize); ++i) {
            const Vec3i at = cellAt(kSize, i);
            const int cell[3] = {at.x, at.y, at.z};
            for (const int width : {2, 3}) {
                float sum = 0, low = -10, high = 10;
                for (int k = 0; k < width * width * width; ++k) {
                    Vec3i v = at + CDRUtils::cellAt({width, width, width}, k);
                    // A cube of 2 runs from the cell to its next neighbor, one of 3 from the
                    // previous to the next. Cells outside repeat the border: at x = 0 a cube of 3
                    // reads x = 0, 0, 1.
                    for (int axis = 0; axis < 3; ++axis)
                        v[axis] = std::clamp(v[axis] - (width - 2), 0, kSize[axis] - 1);
                    const float value = values[cellIndex(kSize, v)];
                    sum += weights[k] * value;
                    low = std::min(low, value);
                    high = std::max(high, value);
                }

                // The functions widen the range they are given, so values from -5 to 5 must leave
                // -10 to 10 untouched.
                float range[2] = {-10, 10};
                (width == 2 ? vdbMinMaxCube2x2 : vdbMinMaxCube3x3)(grid, 0, cell, &range[0], &range[1]);
                ASSERT_THAT(range, testing::ElementsAre(low, high));
                ASSERT_EQ(width == 2 ? vdbSumCube2x2(grid, 0, cell, weights) : vdbSumCube3x3(grid, 0, cell, weights, 0),
                          sum);
            }
        }
    }

    std::vector<float> values;
    GridChannelProxy<float> channel;
    void* grid = nullptr;
};

TEST_F(HeldGridTest, CubesAreClampedAtTheBordersAndWidenTheRange)
{
    expectCubes();
}

TEST_F(HeldGridTest, ThreadsMayWriteNeighboringVoxelsOfEmptySpace)
{
    onAllThreads([&](int thread) {
        // Each thread takes every fifth cell, so neighbors in one block are written by different
        // threads at once.
        for (size_t i = thread; i < values.size(); i += kThreads)
            vdbWriteVoxel(grid, 0, int64_t(i), values[i] + 1);
    });
    expectValues(1, 1);
}

TEST_F(HeldGridTest, TheJobsOfAPassVisitEachActiveVoxelOnce)
{
    onAllThreads([&](int job) {
        void* iterator = vdbForEachVoxelPrep(grid, 0, job);
        ASSERT_NE(iterator, nullptr);
        float value;
        for (Vec3i v; vdbForEachVoxelStep(grid, 0, iterator, &value, &v.x, &v.y, &v.z);) {
            EXPECT_NE(value, 0);
            // Adding the original value doubles a voxel that is visited once. One that is missed
            // would stay at v, and one visited twice would reach 3v. The voxel count to advance by
            // is the number of jobs, which keeps their shares apart.
            vdbForEachVoxelNext(grid, 0, iterator, kThreads, true, value + values[cellIndex(kSize, v)]);
        }
        vdbForEachVoxelEnd(grid, 0, iterator);
    });
    expectValues(2, 0);
    EXPECT_EQ(vdbForEachVoxelPrep(grid, 0, 100), nullptr);
}

} // namespace
