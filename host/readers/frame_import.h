#pragma once

#include "cache/readers/grid_mapping.h"
#include "host/readers/grid_file.h"

#include <span>

class CindraFrameData;

namespace Readers {

enum class ChannelStorage {
    Dense, ///< Arrays that the frame owns.
    Held,  ///< Each channel's handle is a SparseGrid, which stays with this library.
};

/// Fills a frame from the mapped grids of a file, and tells whether the file gave the frame's time. Throws on failure.
///
/// A frame has one grid for all its channels: that of the finest of the file's grids, grown to hold all of them. Grids
/// with other voxels are resampled. Velocities, saved in object units, are converted to voxels.
bool importFrame(GridFile& file, CindraFrameData& frame, std::span<const CacheIO::GridMapping> mappings,
                 bool headerOnly, ChannelStorage storage);

/// Runs `work` and turns whatever it throws into a code, since no exception may leave a reader library.
template <class Work>
int resultOf(ImportResult unreadable, ImportResult outOfMemory, Work&& work) noexcept
{
    try {
        work();
        return int(ImportResult::Ok);
    } catch (const ImportFailure& failure) {
        return int(failure.code);
    } catch (const std::bad_alloc&) {
        return int(outOfMemory);
    } catch (...) {
        return int(unreadable);
    }
}

} // namespace Readers
