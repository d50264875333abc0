#pragma once

#include "cache/grid_channels.h"
#include "kutils/memory.h"
#include "kutils/vector.h"

#include <array>
#include <cstdint>
#include <utility>

/// What the velocity blend has found out about one pair of frames. The search is costly and does not depend on the
/// weight, so the loader keeps its result for all further times between the same two frames.
///
/// It lies inside the frame loader, which the main plug-in embeds in its simulator object: one plain pointer per
/// channel and the flag, as the main plug-in lays them out.
struct BlendBuffers {
    /// For each voxel of the blended grid, the point of the first frame whose value matches the second frame's there.
    /// On the renderer's heap; null for a channel that is not blended.
    using Sources = KUtils::Vector*;

    std::array<Sources, GridChannels::kCount> sources{}; ///< By channel.
    bool valid = false;                                  ///< They belong to the loader's current pair of frames.

    BlendBuffers() = default;
    BlendBuffers(const BlendBuffers&) = delete;
    BlendBuffers& operator=(const BlendBuffers&) = delete;
    ~BlendBuffers() { clear(); }

    /// Frees every channel's points and marks the buffers as belonging to no pair.
    void clear()
    {
        for (Sources& channel : sources)
            vfree(std::exchange(channel, nullptr));
        valid = false;
    }
};
