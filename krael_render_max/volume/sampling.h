#pragma once

#include "cache/interior_cube.h"
#include "volume/channel_samplers.h"
#include "volume/volume_shader.h"

/// The last stage of `VolumeShader::sampleChannels`, and all of it for a march through a volume that stands still
/// and has no textures: reads the requested slots at `point` into `values` and maps them.
[[gnu::always_inline]] inline void readSlots(const VolumeShader& volume, const KUtils::Vector& point,
                                             ChannelRequests request, ChannelSampler sampler, float* values)
{
    constexpr uint32_t kColorSlots = uint32_t(ChannelRequest::Color);
    constexpr uint32_t kPlainSlots = ((1u << ChannelSlot::kSampledCount) - 1) & ~kColorSlots;

    const uint32_t slots = request.bits();
    sampler(volume.channelSlots.data(), point, values, ChannelSlot::kSampledCount, slots & kPlainSlots,
            slots & kColorSlots, ChannelSlot::Transparency);
    if (request.has(ChannelRequest::Unmapped))
        return;
#pragma GCC unroll 4
    for (int slot = 0; slot < ChannelSlot::kMappedCount; ++slot) {
        if (slots >> slot & 1)
            values[slot] = volume.channelMapping[slot](values[slot]);
    }
}

/// Whether `readInteriorSlots` can serve a request: it asks for mapped values only, and from grids of the volume's
/// own size, dense or held by the reader library.
bool isInteriorRequest(const VolumeShader& volume, ChannelRequests request);

/// The same as `readSlots` with the trilinear sampler, for such a request at a point inside the grid. Shadow rays
/// take most of a render's samples, and nearly all of them here.
[[gnu::always_inline]] inline void readInteriorSlots(const VolumeShader& volume, const InteriorCube& cube,
                                                     ChannelRequests request, float* values)
{
#pragma GCC unroll 4
    for (int slot = 0; slot < ChannelSlot::kMappedCount; ++slot) {
        const GridChannelProxy<float>& channel = volume.channelSlots[slot];
        if (request.bits() >> slot & 1)
            values[slot] = volume.channelMapping[slot](channel.valid ? cube.sum(*channel.storage) : 0.0f);
    }
}
