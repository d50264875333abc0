#pragma once

#include "cache/blend/blend_buffers.h"
#include "cache/grid_channel_proxy.h"
#include "cache/grid_channels.h"
#include "cache/trilinear.h"
#include "cdrutils/vec.h"

#include <array>

/// One of the two frames of a blend, as the grid passes see it. Voxels and points are the frame's own.
struct BlendSource {
    CDRUtils::Vec3i resolution;
    CDRUtils::Vec3i offset; ///< From a voxel of the blended grid to this frame's.
    float velocityScale;

    /// Bound before the passes start, so that they never wait for the frame's lock. Null where there are no values.
    std::array<const GridChannelStorage<float>*, GridChannels::kCount> channels{};

    bool contains(const CDRUtils::Vec3i& voxel) const { return containsCell(resolution, voxel); }
    bool hasVector(int first) const { return channels[first] && channels[first + 1] && channels[first + 2]; }

    /// The voxel must lie inside the frame.
    float at(int channel, const CDRUtils::Vec3i& voxel) const
    {
        return channels[channel]->read(cellIndex(resolution, voxel));
    }

    float atOrZero(int channel, const CDRUtils::Vec3i& voxel) const
    {
        return contains(voxel) ? at(channel, voxel) : 0.0f;
    }

    /// Three consecutive channels at a voxel inside the frame.
    KUtils::Vector vectorAt(int first, const CDRUtils::Vec3i& voxel) const
    {
        return {at(first, voxel), at(first + 1, voxel), at(first + 2, voxel)};
    }

    float sample(int channel, const KUtils::Vector& point) const
    {
        return TrilinearStencil(resolution, point).sum(*channels[channel]);
    }
};

/// The work of one grid blend. Every method writes each voxel of each target.
struct GridBlendTask {
    BlendSource a;
    BlendSource b;
    float weight; ///< Of `b`.
    CDRUtils::Vec3i resolution;

    /// The blended frame's dense values for the channels to blend, else null. Both sources have these channels.
    std::array<float*, GridChannels::kCount> targets{};
};

/// Mixes the frames voxel by voxel; outside its grid a frame counts as 0.
void interpolateGrids(const GridBlendTask& task);

/// Needs the velocity of `a`. Fills in the buffers that are still empty; false when there is no memory for one.
bool blendGridsByVelocity(const GridBlendTask& task, BlendBuffers& buffers);

/// Needs the velocity of `a`. Makes use of the velocity and the advection origin of `b` where it has them.
void blendGridsByTracing(const GridBlendTask& task);
