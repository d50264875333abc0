#pragma once

#include "cache/blend/particle_cells.h"

// Each of these writes every voxel of dense channels of `resolution`, and returns false when memory runs out.

namespace ParticlesToGrid {

/// The liquid's level: 1 deep inside, 0.5 on its surface, and falling to 0 within two voxels of the last particle.
bool levelToGrid(const BasePrtHolder& particles, const HalfGrid& cells, const CDRUtils::Vec3i& resolution,
                 float* level);

/// The mean colour of the particles around each voxel, carried two voxels further so that it covers the surface.
bool colorToGrid(const BasePrtHolder& particles, const HalfGrid& cells, const CDRUtils::Vec3i& resolution,
                 const std::array<float*, 3>& color);

/// The same for the viscosity.
bool viscosityToGrid(const BasePrtHolder& particles, const HalfGrid& cells, const CDRUtils::Vec3i& resolution,
                     float* viscosity);

} // namespace ParticlesToGrid
