#pragma once

#include "cache/grid_channels.h"

#include <array>
#include <cstdint>

class CindraFrameData;

/// Which grid channels are smoothed after each load, and how.
struct SmoothingSettings {
    using PerChannel = std::array<float, GridChannels::kCount>;

    uint32_t mask = 0;      ///< Bit c selects channel c.
    PerChannel threshold{}; ///< Voxels with a gentler gradient keep their value.
    PerChannel extra{};     ///< Only the OpenVDB reader library looks at it.
    PerChannel noise{};     ///< Before the smoothing, each voxel is scaled by 1 +- noise / 2.

    /// Takes the mask, and (threshold, extra, noise) of the channels it selects. The others keep their values.
    void store(uint32_t newMask, const float values[GridChannels::kCount][3]);

    bool operator==(const SmoothingSettings&) const = default;
};

/// Smooths the selected channels in place; those that the frame lacks are skipped. Nobody else may be using the frame.
void smoothGridChannels(CindraFrameData& frame, const SmoothingSettings& settings);
