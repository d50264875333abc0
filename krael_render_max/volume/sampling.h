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
///
/// Slots often share a channel: the smoke that gives the transparency may also pick the diffuse colour from its ramp,
/// or the emission. Such a channel is summed once, as the sum depends on nothing else.
[[gnu::always_inline]] inline void readInteriorSlots(const VolumeShader& volume, const InteriorCube& cube,
                                                     ChannelRequests request, float* values)
{
    const GridChannelStorage<float>* summed = nullptr;
    float sum = 0.0f;
#pragma GCC unroll 4
    for (int slot = 0; slot < ChannelSlot::kMappedCount; ++slot) {
        const GridChannelProxy<float>& channel = volume.channelSlots[slot];
        if (!(request.bits() >> slot & 1))
            continue;
        if (!channel.valid) {
            values[slot] = volume.channelMapping[slot](0.0f);
            continue;
        }
        if (channel.storage != summed) {
            summed = channel.storage;
            sum = cube.sum(*summed);
        }
        values[slot] = volume.channelMapping[slot](sum);
    }
}
