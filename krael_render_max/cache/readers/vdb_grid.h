#pragma once

// Access to the grids that the OpenVDB reader library holds; reader_api.h describes each operation.
// Nothing here tests its entry for null: an import only hands out a held grid when all of them are bound.

#include "cache/readers/reader_entries.h"

inline float vdbReadVoxel(void* grid, int gridIndex, int64_t voxel)
{
    return CacheIO::vdbEntries.readVoxel(grid, gridIndex, voxel);
}

inline void vdbWriteVoxel(void* grid, int gridIndex, int64_t voxel, float value)
{
    CacheIO::vdbEntries.writeVoxel(grid, gridIndex, voxel, value);
}

inline void vdbReadMinMax(void* grid, int gridIndex, float* min, float* max)
{
    CacheIO::vdbEntries.readMinMax(grid, gridIndex, min, max);
}

inline float vdbSumCube2x2(void* grid, int gridIndex, const int cell[3], const float weights[8])
{
    return CacheIO::vdbEntries.sumCube2x2(grid, gridIndex, cell, weights);
}

inline float vdbSumCube3x3(void* grid, int gridIndex, const int cell[3], const float weights[27], float extra)
{
    return CacheIO::vdbEntries.sumCube3x3(grid, gridIndex, cell, weights, extra);
}

inline void vdbMinMaxCube2x2(void* grid, int gridIndex, const int cell[3], float* min, float* max)
{
    CacheIO::vdbEntries.minMaxCube2x2(grid, gridIndex, cell, min, max);
}

inline void vdbMinMaxCube3x3(void* grid, int gridIndex, const int cell[3], float* min, float* max)
{
    CacheIO::vdbEntries.minMaxCube3x3(grid, gridIndex, cell, min, max);
}

inline void* vdbForEachVoxelPrep(void* grid, int gridIndex, int jobIndex)
{
    return CacheIO::vdbEntries.forEachVoxelPrep(grid, gridIndex, jobIndex);
}

inline bool vdbForEachVoxelStep(void* grid, int gridIndex, void* iterator, float* value, int* x, int* y, int* z)
{
    return CacheIO::vdbEntries.forEachVoxelStep(grid, gridIndex, iterator, value, x, y, z);
}

inline void vdbForEachVoxelNext(void* grid, int gridIndex, void* iterator, int jobCount, bool write, float value)
{
    CacheIO::vdbEntries.forEachVoxelNext(grid, gridIndex, iterator, jobCount, write, value);
}

inline void vdbForEachVoxelEnd(void* grid, int gridIndex, void* iterator)
{
    CacheIO::vdbEntries.forEachVoxelEnd(grid, gridIndex, iterator);
}

/// The one entry that may be null: a frame can outlive the library when the process ends, and a refused import
/// still has its grids to let go of.
inline void vdbDeleteGridData(void* grid, int gridIndex)
{
    if (CacheIO::vdbEntries.deleteGridData)
        CacheIO::vdbEntries.deleteGridData(grid, gridIndex);
}
