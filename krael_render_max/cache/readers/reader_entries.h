#pragma once

#include "cache/readers/reader_api.h"

namespace CacheIO {

/// The bound exports of `f3dlink`; all null unless the library is available.
struct F3dEntries {
    InitializeFn* initialize = nullptr;
    ImportFrameF3DFn* importFrame = nullptr;
    void* getAvailableChannels = nullptr; ///< Used by the main plug-in's dialogs, never from here.

    bool canImport() const { return initialize && importFrame && getAvailableChannels; }
};

/// The bound exports of `vdblink`; all null unless the library is available.
struct VdbEntries {
    InitializeFn* initialize = nullptr;
    ImportFrameVDBFn* importFrame = nullptr;
    ReadVDBminMaxFn* readMinMax = nullptr;
    ReadVDBvoxelFn* readVoxel = nullptr;
    WriteVDBvoxelFn* writeVoxel = nullptr;
    SumVDBcube2x2Fn* sumCube2x2 = nullptr;
    SumVDBcube3x3Fn* sumCube3x3 = nullptr;
    MinMaxVDBcubeFn* minMaxCube2x2 = nullptr;
    MinMaxVDBcubeFn* minMaxCube3x3 = nullptr;
    ForEachVDBvoxelPrepFn* forEachVoxelPrep = nullptr;
    ForEachVDBvoxelStepFn* forEachVoxelStep = nullptr;
    ForEachVDBvoxelNextFn* forEachVoxelNext = nullptr;
    ForEachVDBvoxelEndFn* forEachVoxelEnd = nullptr;
    DeleteVDBgridDataFn* deleteGridData = nullptr;

    // Part of the library's interface, but never called from here.
    void* importFrameFromStream = nullptr;
    void* getAvailableChannels = nullptr;
    void* exportFrame = nullptr;

    bool canImport() const { return initialize && importFrame && importFrameFromStream && getAvailableChannels; }

    /// A library that delivers only dense channels may leave out all of these.
    bool canServeHeldGrids() const
    {
        return readMinMax && readVoxel && writeVoxel && sumCube2x2 && sumCube3x3 && minMaxCube2x2 && minMaxCube3x3 &&
               forEachVoxelPrep && forEachVoxelStep && forEachVoxelNext && forEachVoxelEnd && deleteGridData;
    }
};

/// Written by `initCacheIO` during set-up, and only read afterwards.
inline constinit F3dEntries f3dEntries;
inline constinit VdbEntries vdbEntries;

} // namespace CacheIO
