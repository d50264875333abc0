#pragma once

// The C interface of the reader libraries: `f3dlink` reads Field3D files and `vdblink` OpenVDB files.
// Each type below is that of the export with the same name, without the `Fn`.

#include <cstdint>

class CindraFrameData;

namespace KUtils {
class ThreadManager;
}

namespace CacheIO {

struct GridMapping;

/// Called once, before any other entry. 0 means that the library is ready.
using InitializeFn = int();

/// Fills the frame's resolution and transform, and the channel of every mapping whose grid the file holds.
/// A header-only import sets the channel flags but reads no values. Returns 0, or the reason for the failure.
using ImportFrameF3DFn = int(const char* path, CindraFrameData* frame, unsigned char headerOnly,
                             const GridMapping* mappings, int count);

/// As above. Always writes `fileGaveTime`: non-zero when the frame's time was taken from the file.
/// The channels may be held grids, whose values stay with the library and are reached by the entries below.
using ImportFrameVDBFn = int(const char* path, CindraFrameData* frame, int* fileGaveTime, unsigned char headerOnly,
                             const GridMapping* mappings, int count, KUtils::ThreadManager* threadManager);

// A held grid is named by the handle and the index that the import left in the channel's storage. A voxel is
// named by its cell or by its linear index x + nx * (y + ny * z). Any number of threads may read a grid at once,
// or write distinct voxels of it.

using ReadVDBvoxelFn = float(void* grid, int gridIndex, int64_t voxel);
using WriteVDBvoxelFn = void(void* grid, int gridIndex, int64_t voxel, float value);

/// Widens [min, max] to hold every value of the grid.
using ReadVDBminMaxFn = void(void* grid, int gridIndex, float* min, float* max);

/// The weighted sum over the cells from `cell` to `cell` + 1. The weights run x fastest, then y, then z.
using SumVDBcube2x2Fn = float(void* grid, int gridIndex, const int cell[3], const float weights[8]);

/// The weighted sum over the cells from `cell` - 1 to `cell` + 1. `extra` is 0 except while smoothing.
using SumVDBcube3x3Fn = float(void* grid, int gridIndex, const int cell[3], const float weights[27], float extra);

/// `MinMaxVDBcube2x2` and `MinMaxVDBcube3x3` widen [min, max] by the same cubes, clamped to the grid.
using MinMaxVDBcubeFn = void(void* grid, int gridIndex, const int cell[3], float* min, float* max);

// The jobs of one pass together visit every active voxel once. Each calls Prep (null: nothing for this job),
// then Step and Next in turn until Step answers false, then End.

using ForEachVDBvoxelPrepFn = void*(void* grid, int gridIndex, int jobIndex);
using ForEachVDBvoxelStepFn = bool(void* grid, int gridIndex, void* iterator, float* value, int* x, int* y, int* z);
/// With `write`, `value` replaces the voxel that the last Step gave.
using ForEachVDBvoxelNextFn = void(void* grid, int gridIndex, void* iterator, int jobCount, bool write, float value);
using ForEachVDBvoxelEndFn = void(void* grid, int gridIndex, void* iterator);

using DeleteVDBgridDataFn = void(void* grid, int gridIndex);

} // namespace CacheIO
