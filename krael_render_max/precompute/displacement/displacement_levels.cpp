// The coarse and the medium displacement are baked into copies of the channels. The fine one is applied to every
// sample while rendering, and only gets its field here.

#include "precompute/displacement/displacement_fields.h"

using CDRUtils::Vec3i;
using KUtils::Color;
using KUtils::Vector;

namespace {

void clearFields(VolumeShader& volume)
{
    for (VolumeShader::VectorArray& field : volume.displacementArrays)
        field.clear();
}

FieldResult buildField(VolumeShader& volume, TextureSlot level, bool quiet)
{
    switch (volume.params.displ2d) {
    case DisplacementMode::AlongGradient:
    case DisplacementMode::Vector:
        return FieldResult::Built; // These need none.
    case DisplacementMode::SurfaceVector:
        return calcTextureDisplacement(volume, level);
    default:
        return calcSurfaceField(volume, level, quiet);
    }
}

/// The unit vector down the surface channel, from the cell's lower neighbours.
Vector downhill(const VolumeShader& volume, const Vec3i& cell)
{
    const auto valueAt = [&](const Vec3i& at) {
        return volume.sampleSlot(at.toVector(), ChannelSlot::Surface, 0.0f, Sampler::Nearest,
                                 {ChannelRequest::Unmapped, ChannelRequest::Undisplaced});
    };
    Vector slope(-valueAt(cell));
    for (int axis = 0; axis < 3; ++axis) {
        Vec3i lower = cell;
        lower[axis] = std::max(cell[axis] - 1, 0);
        slope[axis] += valueAt(lower);
    }
    return normalizeOrZero(slope);
}

/// How far, at a multiplier of 1, the content of a cell has been moved.
Vector bakedOffset(const VolumeShader& volume, TextureSlot level, const Vec3i& cell, int64_t index)
{
    const auto& [positions, directions] = volume.displacementArrays;
    const Color texture = volume.SampleTexture(level, {}, positions.empty() ? cell.toVector() : positions[index]).color;
    switch (volume.params.displ2d) {
    case DisplacementMode::AlongGradient:
        return downhill(volume, cell) * texture.mean();
    case DisplacementMode::AlongSmoothNormal:
        return directions[index] * texture.mean();
    case DisplacementMode::SurfaceVector:
    case DisplacementMode::Vector:
        return {texture.r, texture.g, texture.b};
    }
    return {};
}

void buildDisplacedChannels(VolumeShader& volume, TextureSlot level)
{
    // The slots keep the previous level's grids alive while these are filled from them.
    auto& channels = volume.displacedChannels;
    if (!std::ranges::all_of(channels, [&](auto& channel) { return channel.allocate(volume.gridSize); })) {
        channels = {};
        return;
    }

    constexpr ChannelRequests kRawValues{
        ChannelRequest::Emission, ChannelRequest::Diffuse,     ChannelRequest::Transparency,   ChannelRequest::Surface,
        ChannelRequest::Unmapped, ChannelRequest::Undisplaced, ChannelRequest::NoTextureCoords};
    forEachCell(volume.gridSize, [&](const Vec3i& cell, int64_t index) {
        const Vector source = cell.toVector() - bakedOffset(volume, level, cell, index) * volume.params.displmul;
        ChannelSample sample;
        volume.sampleChannels(source, sample, kRawValues, nullptr, 0.0f);
        for (int slot = 0; slot < ChannelSlot::kMappedCount; ++slot)
            channels[slot].storage->data[index] = sample.values[slot];
    });
    for (int slot = 0; slot < ChannelSlot::kMappedCount; ++slot)
        volume.setChannelSource(nullptr, slot, channels[slot]);
}

/// True when aborted.
bool calcDisplacement(VolumeShader& volume, TextureSlot level, bool quiet)
{
    const FieldResult field = buildField(volume, level, quiet);
    const bool baked = level != TextureSlot::FineDisplacement;
    if (field == FieldResult::Built && baked)
        buildDisplacedChannels(volume, level);
    if (field != FieldResult::Built || baked)
        clearFields(volume);
    return field == FieldResult::Aborted;
}

} // namespace

bool VolumeShader::calcDisplacementLevels(bool quiet)
{
    flags.clear(VolumeFlag::DisplacementReady);
    clearFields(*this);
    displacedChannels = {};

    if (!flags.has(VolumeFlag::SurfaceFromTexture)) {
        for (const TextureSlot level : {TextureSlot::CoarseDisplacement, TextureSlot::MediumDisplacement})
            if (hasTexture(level) && calcDisplacement(*this, level, quiet))
                return true;
    }
    if (hasTexture(TextureSlot::FineDisplacement)) {
        if (calcDisplacement(*this, TextureSlot::FineDisplacement, quiet))
            return true;
        flags.set(VolumeFlag::DisplacementReady); // Without a field, samples move along the plain gradient.
    }
    return false;
}
