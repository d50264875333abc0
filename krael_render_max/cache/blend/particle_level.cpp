#include "cache/blend/particles_to_grid.h"
#include "cache/blend/voxel_pass.h"

#include <algorithm>
#include <span>

using CDRUtils::Vec3i;
using KUtils::Vector;

// Lengths in this file are in cells of the half grid.

namespace ParticlesToGrid {
namespace {

constexpr int kParticlesInFullCell = 6;
constexpr int kInitialListSize = 200;

constexpr float kParticleRadius = 0.5f;
constexpr float kSurfaceLevel = 0.5f;
constexpr int kMaxFitSteps = 10;
constexpr float kFitTolerance = 0.01f;
constexpr float kFitSoftness = 0.0625f; ///< Bounds the weight of a particle that lies in the fitted plane.

/// Fits a plane with the given normal to the outermost particles, and returns how far along the normal it lies.
float fitSurface(std::span<const Vector> offsets, const Vector& normal)
{
    float distance = 0.0f;
    for (int i = 0; i < kMaxFitSteps; ++i) {
        float weightedSum = 0.0f;
        float totalWeight = 0.0f;
        for (const Vector& offset : offsets) {
            const float height = dot(offset, normal) - distance;
            const float weight = 1.0f / (height * height + kFitSoftness);
            weightedSum += weight * (height + kParticleRadius);
            totalWeight += weight;
        }
        const float step = weightedSum / totalWeight;
        distance += step;
        if (std::abs(step) < kFitTolerance)
            break;
    }
    return distance;
}

bool liesInOwnVoxel(const Vector& offset)
{
    return std::min({offset.x, offset.y, offset.z}) >= 0.0f && std::max({offset.x, offset.y, offset.z}) < 0.5f;
}

/// The level at a voxel, from the offsets of the particles within one cell of it.
float levelFrom(std::span<const Vector> offsets)
{
    if (offsets.empty())
        return 0.0f;
    if (offsets.size() == 1)
        return std::max(0.0f, 1.0f - offsets[0].length());

    Vector outward{};
    for (const Vector& offset : offsets)
        outward -= offset;
    if (outward.length() == 0.0f)
        return 1.0f; // Liquid on all sides alike.

    const float level = std::min(fitSurface(offsets, normalize(outward)) + kSurfaceLevel, 1.0f);
    return level <= 0.0f && std::ranges::any_of(offsets, liesInOwnVoxel) ? 0.0f : level;
}

class ParticlesAndHalfGridToFullGridMT final : public CDRUtils::CdrParallel {
public:
    ParticlesAndHalfGridToFullGridMT(const BasePrtHolder& particles, const HalfGrid& cells, const Vec3i& resolution,
                                     float* level)
        : particles_(particles), cells_(cells), resolution_(resolution), level_(level)
    {}

    const char* getName() const override { return "ParticlesAndHalfGridToFullGridMT"; }

    void doParallelJob(CDRUtils::Job& job) override
    {
        // The costly cells lie together along the surface, so the jobs take turns instead of ranges.
        Scratch scratch;
        for (int64_t index = job.index; index < cells_.cells.count(); index += jobCount) {
            if (!fillCell(cellAt(cells_.resolution, index), scratch))
                return abort();
        }
    }

private:
    /// Kept from cell to cell.
    struct Scratch {
        CDRUtils::CdrArray<Vector> nearby;  ///< The particles of the 27 cells, relative to the middle one.
        CDRUtils::CdrArray<Vector> offsets; ///< Those of them within reach of one voxel, relative to it.

        bool makeRoom(int64_t count)
        {
            const int size = int(std::clamp<int64_t>(count, kInitialListSize, INT32_MAX));
            return count <= offsets.count() || (count <= size && nearby.setSize(size) && offsets.setSize(size));
        }
    };

    /// Calls `visit(cell, shift)` for the 27 cells around `center`. At the border the last cell stands in for the one
    /// beyond, moved there by `shift`, so that a liquid that touches the wall has no surface along it.
    template <class Visitor>
    void forEachNeighbor(const Vec3i& center, Visitor&& visit) const
    {
        const Vec3i last = cells_.resolution - Vec3i{1, 1, 1};
        for (int z = center.z - 1; z <= center.z + 1; ++z) {
            for (int y = center.y - 1; y <= center.y + 1; ++y) {
                for (int x = center.x - 1; x <= center.x + 1; ++x) {
                    const Vec3i inside = {std::clamp(x, 0, last.x), std::clamp(y, 0, last.y), std::clamp(z, 0, last.z)};
                    visit(cells_.cell(inside), Vec3i{x, y, z} - inside);
                }
            }
        }
    }

    bool fillCell(const Vec3i& center, Scratch& scratch) const
    {
        int64_t particleCount = 0;
        bool isSubmerged = true;
        forEachNeighbor(center, [&](const VoxelFLIP& cell, const Vec3i&) {
            particleCount += cell.count;
            isSubmerged &= cell.count >= kParticlesInFullCell;
        });

        if (isSubmerged || particleCount == 0) {
            storeVoxels(center, [&](const Vec3i&) { return isSubmerged ? 1.0f : 0.0f; });
            return true;
        }
        if (!scratch.makeRoom(particleCount))
            return false;

        const std::span nearby(scratch.nearby.begin(), size_t(particleCount));
        gatherNearby(center, nearby.data());
        storeVoxels(center, [&](const Vec3i& inCell) {
            Vector* end = scratch.offsets.begin();
            for (const Vector& particle : nearby) {
                const Vector offset = particle - inCell.toVector() * 0.5f;
                if (offset.lengthSqr() <= 1.0f)
                    *end++ = offset;
            }
            return levelFrom({scratch.offsets.begin(), end});
        });
        return true;
    }

    void gatherNearby(const Vec3i& center, Vector* out) const
    {
        forEachNeighbor(center, [&](const VoxelFLIP& cell, const Vec3i& shift) {
            cells_.forEachParticle(cell, [&](int particle) {
                *out++ = particles_.getPosition(particle) * 0.5f - center.toVector() + shift.toVector();
            });
        });
    }

    template <class LevelOf>
    void storeVoxels(const Vec3i& cell, LevelOf&& levelOf) const
    {
        for (int k = 0; k < 8; ++k) {
            const Vec3i voxel = cell + cell + voxelInCell(k);
            if (containsCell(resolution_, voxel))
                level_[cellIndex(resolution_, voxel)] = levelOf(voxelInCell(k));
        }
    }

    const BasePrtHolder& particles_;
    const HalfGrid& cells_;
    const Vec3i resolution_;
    float* const level_;
};

} // namespace

bool levelToGrid(const BasePrtHolder& particles, const HalfGrid& cells, const Vec3i& resolution, float* level)
{
    ParticlesAndHalfGridToFullGridMT pass(particles, cells, resolution, level);
    runOver(pass, cells.cells.count());
    return !pass.isAborted();
}

} // namespace ParticlesToGrid
