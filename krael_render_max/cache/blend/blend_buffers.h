#pragma once

#include "cache/grid_channels.h"
#include "cdrutils/array.h"
#include "kutils/vector.h"

#include <array>
#include <cstdint>

/// What the velocity blend has found out about one pair of frames. The search is costly and does not depend on the
/// weight, so the loader keeps its result for all further times between the same two frames.
struct BlendBuffers {
    /// For each voxel of the blended grid, the point of the first frame whose value matches the second frame's there.
    using Sources = CDRUtils::CdrArray<KUtils::Vector, int64_t>;

    std::array<Sources, GridChannels::kCount> sources; ///< By channel; empty for those that are not blended.
    bool valid = false;                                ///< They belong to the loader's current pair of frames.

    void clear()
    {
        for (Sources& channel : sources)
            channel.clear();
        valid = false;
    }
};
