// The operations on held grids. Each handle is a SparseGrid of its own, so the grid index is always 0.

#include "cache/readers/reader_api.h"
#include "export.h"
#include "host/readers/sparse_grid.h"

#include <emmintrin.h>

using CDRUtils::Vec3i;
using Readers::SparseGrid;

extern "C" {
CINDRA_EXPORT CacheIO::ReadVDBvoxelFn ReadVDBvoxel;
CINDRA_EXPORT CacheIO::WriteVDBvoxelFn WriteVDBvoxel;
CINDRA_EXPORT CacheIO::ReadVDBminMaxFn ReadVDBminMax;
CINDRA_EXPORT CacheIO::SumVDBcube2x2Fn SumVDBcube2x2;
CINDRA_EXPORT CacheIO::SumVDBcube3x3Fn SumVDBcube3x3;
CINDRA_EXPORT CacheIO::MinMaxVDBcubeFn MinMaxVDBcube2x2;
CINDRA_EXPORT CacheIO::MinMaxVDBcubeFn MinMaxVDBcube3x3;
CINDRA_EXPORT CacheIO::ForEachVDBvoxelPrepFn ForEachVDBvoxelPrep;
CINDRA_EXPORT CacheIO::ForEachVDBvoxelStepFn ForEachVDBvoxelStep;
CINDRA_EXPORT CacheIO::ForEachVDBvoxelNextFn ForEachVDBvoxelNext;
CINDRA_EXPORT CacheIO::ForEachVDBvoxelEndFn ForEachVDBvoxelEnd;
CINDRA_EXPORT CacheIO::DeleteVDBgridDataFn DeleteVDBgridData;
}

namespace {

SparseGrid& gridOf(void* handle)
{
    return *static_cast<SparseGrid*>(handle);
}

SparseGrid::ActiveCursor& cursorOf(void* iterator)
{
    return *static_cast<SparseGrid::ActiveCursor*>(iterator);
}

bool hasVoxel(const SparseGrid& grid, int64_t voxel)
{
    return voxel >= 0 && voxel < cellCount(grid.size());
}

void store(SparseGrid& grid, const Vec3i& cell, float value) noexcept
{
    try {
        // Writing the background back must not give empty space bricks of its own.
        if (grid.at(cell) != value)
            grid.set(cell, value, true);
    } catch (const std::bad_alloc&) {
        // The interface cannot report this; the voxel keeps its value.
    }
}

/// A cube of width 2 starts at `cell`, and one of width 3 is centred on it.
template <int Width, class Visitor>
void forEachAround(void* grid, const int cell[3], Visitor&& visit)
{
    constexpr int kBelow = Width - 2;
    gridOf(grid).forEachInCube<Width>({cell[0] - kBelow, cell[1] - kBelow, cell[2] - kBelow}, visit);
}

/// Four cells of one layer of a cube inside the grid, x fastest.
__m128 layerOfCube(const float* first)
{
    const auto pair = [](const float* cells) { return _mm_castsi128_ps(_mm_loadu_si64(cells)); };
    return _mm_movelh_ps(pair(first), pair(first + SparseGrid::kCubeRowStride));
}

/// In the order of the bridge's own sum over a dense cube, so that a held grid gives the same picture as a dense one:
/// each corner of the lower layer with the one above it, then the four sums in pairs.
float weightedSum(__m128 lower, __m128 upper, const float* weights)
{
    const __m128 four =
        _mm_add_ps(_mm_mul_ps(lower, _mm_loadu_ps(weights)), _mm_mul_ps(upper, _mm_loadu_ps(weights + 4)));
    const __m128 two = _mm_add_ps(four, _mm_movehl_ps(four, four));
    return _mm_cvtss_f32(_mm_add_ss(two, _mm_shuffle_ps(two, two, _MM_SHUFFLE(1, 1, 1, 1))));
}

/// Apart, so that the common case needs no frame of its own.
[[gnu::noinline]] float sumCubeClamped(const SparseGrid& grid, const int cell[3], const float* weights)
{
    alignas(16) float values[8];
    int index = 0;
    grid.forEachInCube<2>({cell[0], cell[1], cell[2]}, [&](float value) { values[index++] = value; });
    return weightedSum(_mm_load_ps(values), _mm_load_ps(values + 4), weights);
}

float sumCube2x2(void* grid, const int cell[3], const float* weights)
{
    const Vec3i corner = {cell[0], cell[1], cell[2]};
    if (!gridOf(grid).holdsCube(corner)) [[unlikely]]
        return sumCubeClamped(gridOf(grid), cell, weights);
    const float* const first = gridOf(grid).cubeFrom(corner);
    return weightedSum(layerOfCube(first), layerOfCube(first + SparseGrid::kCubePlaneStride), weights);
}

float sumCube3x3(void* grid, const int cell[3], const float* weights)
{
    float sum = 0.0f;
    forEachAround<3>(grid, cell, [&](float value) { sum += *weights++ * value; });
    return sum;
}

template <int Width>
void widenByCube(void* grid, const int cell[3], float& min, float& max)
{
    forEachAround<Width>(grid, cell, [&](float value) {
        min = std::min(min, value);
        max = std::max(max, value);
    });
}

} // namespace

float ReadVDBvoxel(void* handle, int, int64_t voxel)
{
    const SparseGrid& grid = gridOf(handle);
    return hasVoxel(grid, voxel) ? grid.at(cellAt(grid.size(), voxel)) : grid.background();
}

void WriteVDBvoxel(void* handle, int, int64_t voxel, float value)
{
    if (SparseGrid& grid = gridOf(handle); hasVoxel(grid, voxel))
        store(grid, cellAt(grid.size(), voxel), value);
}

void ReadVDBminMax(void* grid, int, float* min, float* max)
{
    gridOf(grid).widenRange(*min, *max);
}

float SumVDBcube2x2(void* grid, int, const int cell[3], const float weights[8])
{
    return sumCube2x2(grid, cell, weights);
}

float SumVDBcube3x3(void* grid, int, const int cell[3], const float weights[27], float /*extra*/)
{
    return sumCube3x3(grid, cell, weights);
}

void MinMaxVDBcube2x2(void* grid, int, const int cell[3], float* min, float* max)
{
    widenByCube<2>(grid, cell, *min, *max);
}

void MinMaxVDBcube3x3(void* grid, int, const int cell[3], float* min, float* max)
{
    widenByCube<3>(grid, cell, *min, *max);
}

void* ForEachVDBvoxelPrep(void* grid, int, int jobIndex)
{
    const SparseGrid::ActiveCursor cursor(gridOf(grid), jobIndex);
    return cursor.done() ? nullptr : new (std::nothrow) SparseGrid::ActiveCursor(cursor);
}

bool ForEachVDBvoxelStep(void* grid, int, void* iterator, float* value, int* x, int* y, int* z)
{
    if (cursorOf(iterator).done())
        return false;
    const Vec3i cell = cursorOf(iterator).cell();
    *value = gridOf(grid).at(cell);
    *x = cell.x;
    *y = cell.y;
    *z = cell.z;
    return true;
}

void ForEachVDBvoxelNext(void* grid, int, void* iterator, int jobCount, bool write, float value)
{
    if (write)
        store(gridOf(grid), cursorOf(iterator).cell(), value);
    cursorOf(iterator).advance(jobCount);
}

void ForEachVDBvoxelEnd(void*, int, void* iterator)
{
    delete &cursorOf(iterator);
}

void DeleteVDBgridData(void* grid, int)
{
    delete &gridOf(grid);
}
