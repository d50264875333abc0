/*
 * Sorts particles into linked lists, one for each cell of a grid at half the resolution. Worker
 * threads insert concurrently under a spin lock in each cell, and the links live in one array
 * indexed by particle, so an insertion needs no allocation.
 */
#include "cache/blend/particle_cells.h"

#include "cache/blend/voxel_pass.h"

#include <atomic>

using CDRUtils::Vec3i;

namespace ParticlesToGrid {
namespace {

class ParticlesToHalfGridMT final : public CDRUtils::CdrParallel {
public:
    ParticlesToHalfGridMT(const BasePrtHolder& particles, HalfGrid& grid) : particles_(particles), grid_(grid) {}

    const char* getName() const override { return "ParticlesToHalfGridMT"; }

    void doParallelJob(CDRUtils::Job& job) override
    {
        for (int particle = int(job.rangeStart); particle < job.rangeEnd; ++particle) {
            if (VoxelFLIP* cell = cellAround(particles_.getPosition(particle)))
                insert(*cell, particle);
        }
    }

private:
    /// Null for a position that is outside the grid or not finite.
    VoxelFLIP* cellAround(const KUtils::Vector& position) const
    {
        Vec3i cell{};
        for (int axis = 0; axis < 3; ++axis) {
            const float coordinate = position[axis] * 0.5f;
            // Written as a negated range test because comparisons with NaN are false. It must
            // precede the cast, which is undefined for values an int can't hold.
            if (!(coordinate >= 0.0f && coordinate < float(grid_.resolution[axis])))
                return nullptr;
            cell[axis] = int(coordinate);
        }
        return &grid_.cells[cellIndex(grid_.resolution, cell)];
    }

    void insert(VoxelFLIP& cell, int particle)
    {
        const std::atomic_ref lock(cell.lock);
        while (lock.exchange(1, std::memory_order_acquire) != 0) {
        }

        int* link = &cell.first;
        // Keeps the list in descending order. Inserting 5 into 7, 3 stops at the link to 3, giving
        // 7, 5, 3. The end marker of -1 is below any index, so it stops the walk too.
        while (*link > particle)
            link = &grid_.next[*link];
        grid_.next[particle] = *link;
        *link = particle;
        ++cell.count;

        lock.store(0, std::memory_order_release);
    }

    const BasePrtHolder& particles_;
    HalfGrid& grid_;
};

} // namespace

bool buildVoxelCellLists(const BasePrtHolder& particles, const Vec3i& fullResolution, HalfGrid& grid)
{
    // Rounds up, so that an odd resolution keeps its last voxel: 5 voxels give 5 - 2 = 3 cells.
    for (int axis = 0; axis < 3; ++axis)
        grid.resolution[axis] = fullResolution[axis] - fullResolution[axis] / 2;

    if (!grid.cells.setExactSize(cellCount(grid.resolution)) || !grid.next.setExactSize(particles.count, kNoParticle))
        return false;

    ParticlesToHalfGridMT pass(particles, grid);
    runOver(pass, particles.count);
    return true;
}

} // namespace ParticlesToGrid
