#pragma once

#include "cache/particle_channels.h"
#include "cdrutils/array.h"
#include "cdrutils/vec.h"
#include "kutils/vector.h"

#include <array>

namespace ParticlesToGrid {

/// The channels of the particles that are turned into grids. They stay with their particle system.
struct BasePrtHolder {
    int count = 0;
    std::array<const void*, ParticleChannels::kCount> channels{};

    template <class T>
    const T& get(int channel, int particle) const
    {
        return static_cast<const T*>(channels[channel])[particle];
    }

    const KUtils::Vector& getPosition(int particle) const
    {
        return get<KUtils::Vector>(ParticleChannels::Position, particle);
    }
};

inline constexpr int kNoParticle = -1;

/// A cell of the half grid: the head of a list of the particles inside it.
struct VoxelFLIP {
    int first = kNoParticle;
    int count = 0;
    int lock = 0; ///< Held while a particle is inserted.
};

/// Particles sorted into a grid of half the resolution, so that each cell covers 2 x 2 x 2 voxels.
struct HalfGrid {
    CDRUtils::Vec3i resolution{};
    CDRUtils::CdrArray<VoxelFLIP, int64_t> cells;
    CDRUtils::CdrArray<int> next; ///< By particle: the next one of its cell.

    const VoxelFLIP& cell(const CDRUtils::Vec3i& position) const { return cells[cellIndex(resolution, position)]; }

    /// By descending index, so that sums over a cell do not depend on how the threads were timed.
    template <class Visitor>
    void forEachParticle(const VoxelFLIP& cell, Visitor&& visit) const
    {
        for (int particle = cell.first; particle != kNoParticle; particle = next[particle])
            visit(particle);
    }
};

/// Where the k-th of a cell's eight voxels lies in it.
constexpr CDRUtils::Vec3i voxelInCell(int k)
{
    return {k & 1, (k >> 1) & 1, (k >> 2) & 1};
}

/// Sorts the particles into the half grid of `fullResolution`, leaving out those beyond it. False without memory.
bool buildVoxelCellLists(const BasePrtHolder& particles, const CDRUtils::Vec3i& fullResolution, HalfGrid& grid);

} // namespace ParticlesToGrid
