// The per-cell fields that steer a displacement texture. Both fill `VolumeShader::displacementArrays`, which must be
// empty, and which the caller has to empty again unless the answer is `Built`.
#pragma once

#include "volume/volume_shader.h"

enum class FieldResult { Built, NotBuilt, Aborted };

/// Gives each cell the nearby point of the surface and the outward normal there, both smoothed, so that all cells
/// along a normal look the texture up at one place and move as one.
FieldResult calcSurfaceField(VolumeShader& volume, TextureSlot level, bool quiet);

/// Inverts a texture of offsets: gives each cell the position that the texture moves there.
FieldResult calcTextureDisplacement(VolumeShader& volume, TextureSlot level);

/// A texture at a cell, under that cell's own texture coordinates.
inline KUtils::Color sampleTextureAtCell(const VolumeShader& volume, TextureSlot slot, const CDRUtils::Vec3i& cell)
{
    const KUtils::Vector point = cell.toVector();
    return volume.SampleTexture(slot, volume.worldToGrid(point, Sampler::Nearest), point).color;
}

/// Calls `visit(cell, index)` in storage order.
template <typename Visit>
void forEachCell(const CDRUtils::Vec3i& size, Visit&& visit)
{
    int64_t index = 0;
    for (int z = 0; z < size.z; ++z)
        for (int y = 0; y < size.y; ++y)
            for (int x = 0; x < size.x; ++x)
                visit(CDRUtils::Vec3i{x, y, z}, index++);
}
