#pragma once

#include "cache/grid_channel_proxy.h"
#include "volume/channel_sample.h"

#include <array>
#include <cstdint>

/// The axes along which a grid repeats.
enum WrapMask : uint32_t { NoWrap, WrapX, WrapY, WrapXY, WrapZ, WrapXZ, WrapYZ, WrapXYZ };

/// Samples several channels of one resolution at one point, where cell (i, j, k) is the value at the point (i, j, k).
///
/// Bit i of `mask` or `weightedMask` has `slots[i]` sampled into `out[i]`; empty slots leave their output alone. The
/// trilinear samplers weight the slots of `weightedMask` by `slots[weightSlot]`. Any point is safe, NaN included.
using ChannelSampler = void (*)(const GridChannelProxy<float>* slots, const KUtils::Vector& point, float* out,
                                int count, uint32_t mask, uint32_t weightedMask, int weightSlot);

/// Every sampler with every wrap mask. The nearest sampler does not wrap.
extern const std::array<ChannelSampler, 24> ChannelSamplerTable;

/// Values that name no sampler give the closest one.
inline ChannelSampler channelSampler(Sampler sampler, WrapMask wrap = NoWrap)
{
    return ChannelSamplerTable[uint32_t(std::clamp(sampler, Sampler::Nearest, Sampler::Spline)) * 8 + wrap];
}

/// One colour grid at one point, without wrap. Black when the grid is empty.
KUtils::Color sampleColorChannelsTrilinear(const GridChannelProxy<KUtils::Color>& grid, const KUtils::Vector& point);
KUtils::Color sampleColorChannelsSpline(const GridChannelProxy<KUtils::Color>& grid, const KUtils::Vector& point);
