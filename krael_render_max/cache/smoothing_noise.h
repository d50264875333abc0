#pragma once

#include "cache/grid_channel_proxy.h"
#include "kutils/transform.h"

/// Scales values by a factor in [1 - amplitude / 2, 1 + amplitude / 2). The factor depends only on the voxel's place in
/// the simulator, so the noise stands still while an adaptive grid grows around it.
struct SmoothingAddNoiseFunc {
    float amplitude;
    KUtils::Transform transform; ///< From a voxel to its place.

    void apply(float& value, int x, int y, int z) const;
};

/// Applies the noise to every voxel of a dense channel, or every active one of a held grid.
void addNoise(GridChannelStorage<float>& channel, const CDRUtils::Vec3i& resolution,
              const SmoothingAddNoiseFunc& noise);
