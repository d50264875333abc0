/*
 * Turns a particle channel into a dense voxel grid and copies it to the cache's channels.
 * Particles are first averaged within the voxel that holds them, then those means are smoothed
 * onto voxel corners, and finally the values grow outwards into empty voxels. One parallel pass
 * does all of this, with barriers separating the stages, because each stage reads voxels that
 * other jobs wrote in the one before. A second pass copies the finished grid, splitting vectors
 * into three float arrays.
 */
#include "cache/blend/particles_to_grid.h"
#include "cache/blend/voxel_pass.h"
#include "cdrutils/locked_bit_array.h"
#include "cdrutils/log.h"

#include <algorithm>

using CDRUtils::Vec3i;
using KUtils::Vector;

namespace ParticlesToGrid {
namespace {

// Each fill pass carries values one voxel further across cell faces, so two passes reach two
// voxels beyond the smoothed ones.
constexpr int kFillPasses = 2;

// `holdsData_` has to start out false, since the passes write nothing but true to it. Voxels that
// no pass reaches keep their initial value in the output, as the copy passes don't consult the
// flags.
template <class T>
using ZeroedGrid = CDRUtils::CdrArray<T, int64_t, true>;

template <class T>
struct Mean {
    T sum{};
    int count = 0;

    void add(const T& value)
    {
        sum += value;
        ++count;
    }

    // Requires a count above 0; callers test it first, and use an empty mean to say that there is
    // no value.
    T value() const { return sum / float(count); }
};

/// Spreads one particle channel, of vectors or of floats, over a grid.
template <class T>
class ParticleChannelToGridMT final : public CDRUtils::CdrParallel {
public:
    ParticleChannelToGridMT(const BasePrtHolder& particles, int channel, const HalfGrid& cells, const Vec3i& resolution)
        : particles_(particles), channel_(channel), cells_(cells), resolution_(resolution)
    {}

    const char* getName() const override { return "ParticleChannelToGridMT"; }

    /// False when there is no memory for the grid.
    bool build()
    {
        const int64_t voxelCount = cellCount(resolution_);
        if (!holdsData_.setExactSize(voxelCount) || !grid_.setExactSize(voxelCount))
            return false;
        runOver(*this, voxelCount);
        return true;
    }

    const T* grid() const { return grid_.begin(); }

    void doParallelJob(CDRUtils::Job& job) override
    {
        // Has to finish in all jobs before smoothing starts, which the first barrier in splat()
        // ensures: the cells are dealt out by turns, so a job writes voxels outside its own range
        // here.
        cellPass(job);

        Pending pending;
        if (!pending.values.setExactSize(job.rangeCount) || !pending.isSet.resize(job.rangeCount)) {
            CDRUtils::logMessage("Out-of-memory during particlesToArray buffer initialization\n");
            // No return is needed: the barrier that opens splat() reports the abort before
            // `pending` is used.
            abort();
        }

        const auto smooth = [this](const Vec3i& voxel, int64_t) { return meanOfLowerCube(voxel); };
        const auto fill = [this](const Vec3i& voxel, int64_t index) {
            // An empty mean leaves a voxel that already has a value as it is, so filling extends
            // the data without blurring it.
            return holdsData_[index] ? Mean<T>{} : meanOfFaceNeighbors(voxel);
        };
        bool running = splat(job, pending, smooth);
        for (int pass = 0; running && pass < kFillPasses; ++pass)
            running = splat(job, pending, fill);
    }

private:
    /// New values for a job's voxels, held back while other jobs still read the old ones.
    struct Pending {
        // Indexed from the start of the job's range, not by voxel index.
        CDRUtils::CdrArray<T, int64_t> values;
        LockedBitArray isSet;
    };

    /// Gives each voxel the mean of the particles inside it.
    void cellPass(const CDRUtils::Job& job)
    {
        // Starting at the job's own index and stepping by the job count gives each cell to one
        // job. With 4 jobs, job 1 takes cells 1, 5, 9 and so on. Cells share no voxels, so the
        // stores need no lock.
        for (int64_t index = job.index; index < cells_.cells.count(); index += jobCount) {
            const VoxelFLIP& cell = cells_.cells[index];
            if (cell.count == 0)
                continue;

            const Vec3i position = cellAt(cells_.resolution, index);
            const Vec3i corner = position + position;
            Mean<T> means[8];
            cells_.forEachParticle(cell, [&](int particle) {
                means[voxelOf(particle, corner)].add(particles_.get<T>(channel_, particle));
            });

            for (int k = 0; k < 8; ++k) {
                // This test also keeps the store inside the grid: voxelOf() doesn't pick a voxel
                // beyond an odd resolution's border, so the mean for such a voxel stays empty.
                if (means[k].count > 0)
                    store(cellIndex(resolution_, corner + voxelInCell(k)), means[k].value());
            }
        }
    }

    /// Which of the eight voxels of the cell at `corner` holds the particle.
    int voxelOf(int particle, const Vec3i& corner) const
    {
        const Vector inCell = particles_.getPosition(particle) - corner.toVector();
        int k = 0;
        for (int axis = 0; axis < 3; ++axis) {
            // At an odd resolution the last cell has no upper voxel. With 5 voxels, a particle at
            // 5.3 lies 1.3 into the cell at corner 4, but stays with voxel 4 because voxel 5
            // doesn't exist.
            if (inCell[axis] > 1.0f && corner[axis] < resolution_[axis] - 1)
                k |= 1 << axis;
        }
        return k;
    }

    /// Replaces each voxel of the job's share by `meanAt(voxel, index)`, unless that is the mean of nothing.
    /// False when the pass was aborted.
    template <class MeanAt>
    bool splat(const CDRUtils::Job& job, Pending& pending, MeanAt&& meanAt)
    {
        // Waits until all jobs have stored the values of the previous stage. All jobs must call
        // splat() equally often, or the barriers would no longer pair up.
        if (barrier())
            return false;
        forEachVoxel(job, resolution_, [&](const Vec3i& voxel, int64_t index) {
            if (const Mean<T> mean = meanAt(voxel, index); mean.count > 0) {
                pending.values[index - job.rangeStart] = mean.value();
                pending.isSet.set(index - job.rangeStart);
            }
        });
        // Waits until all jobs have finished reading. Storing earlier would let a neighbouring job
        // average a mix of old and new values.
        if (barrier())
            return false;

        // Bits left from an earlier pass only store the same value again.
        for (int64_t i = 0; i < job.rangeCount; ++i) {
            if (pending.isSet.test(i))
                store(job.rangeStart + i, pending.values[i]);
        }
        return true;
    }

    /// The cell pass took each voxel for the cube above it. Its value belongs at its corner, between eight such cubes.
    Mean<T> meanOfLowerCube(const Vec3i& voxel) const
    {
        Mean<T> mean;
        for (int k = 0; k < 8; ++k) {
            const Vec3i lower = voxel - voxelInCell(k);
            // Clamping repeats border voxels instead of skipping them: at voxel (0, 0, 0) all
            // eight lookups hit the same one, so its value is unchanged. Voxels without data don't
            // count towards the mean.
            addIfSet({std::max(lower.x, 0), std::max(lower.y, 0), std::max(lower.z, 0)}, mean);
        }
        return mean;
    }

    Mean<T> meanOfFaceNeighbors(const Vec3i& voxel) const
    {
        static constexpr Vec3i kFaces[] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}};
        Mean<T> mean;
        for (const Vec3i& face : kFaces) {
            // Unlike in smoothing, neighbours outside the grid are skipped, so a corner voxel
            // averages three at most.
            if (containsCell(resolution_, voxel + face))
                addIfSet(voxel + face, mean);
        }
        return mean;
    }

    void addIfSet(const Vec3i& voxel, Mean<T>& mean) const
    {
        if (const int64_t index = cellIndex(resolution_, voxel); holdsData_[index])
            mean.add(grid_[index]);
    }

    void store(int64_t index, const T& value)
    {
        // Callers must keep to voxels that no other job writes in the same stage, as nothing is
        // locked here.
        grid_[index] = value;
        holdsData_[index] = true;
    }

    const BasePrtHolder& particles_;
    const int channel_;
    const HalfGrid& cells_;
    const Vec3i resolution_;
    ZeroedGrid<T> grid_;
    ZeroedGrid<bool> holdsData_;
};

class VectorGridToCacheChannelMT final : public CDRUtils::CdrParallel {
public:
    VectorGridToCacheChannelMT(const Vector* grid, const std::array<float*, 3>& channels)
        : grid_(grid), channels_(channels)
    {}

    const char* getName() const override { return "VectorGridToCacheChannelMT"; }

    void doParallelJob(CDRUtils::Job& job) override
    {
        for (int64_t index = job.rangeStart; index < job.rangeEnd; ++index) {
            // The cache keeps each component in an array of its own, so x, y and z are separated
            // here.
            for (int axis = 0; axis < 3; ++axis)
                channels_[axis][index] = grid_[index][axis];
        }
    }

private:
    const Vector* grid_;
    std::array<float*, 3> channels_;
};

class FloatGridToCacheChannelMT final : public CDRUtils::CdrParallel {
public:
    FloatGridToCacheChannelMT(const float* grid, float* channel) : grid_(grid), channel_(channel) {}

    const char* getName() const override { return "FloatGridToCacheChannelMT"; }

    void doParallelJob(CDRUtils::Job& job) override
    {
        std::copy(grid_ + job.rangeStart, grid_ + job.rangeEnd, channel_ + job.rangeStart);
    }

private:
    const float* grid_;
    float* channel_;
};

template <class T, class CopyPass, class Target>
bool channelToGrid(const BasePrtHolder& particles, int channel, const HalfGrid& cells, const Vec3i& resolution,
                   const Target& target)
{
    ParticleChannelToGridMT<T> splat(particles, channel, cells, resolution);
    if (!splat.build())
        return false;

    // The copy reads the grid owned by `splat`, which therefore has to outlive this pass.
    CopyPass copy(splat.grid(), target);
    runOver(copy, cellCount(resolution));
    return true;
}

} // namespace

bool colorToGrid(const BasePrtHolder& particles, const HalfGrid& cells, const Vec3i& resolution,
                 const std::array<float*, 3>& color)
{
    return channelToGrid<Vector, VectorGridToCacheChannelMT>(particles, ParticleChannels::Color, cells, resolution,
                                                             color);
}

bool viscosityToGrid(const BasePrtHolder& particles, const HalfGrid& cells, const Vec3i& resolution, float* viscosity)
{
    return channelToGrid<float, FloatGridToCacheChannelMT>(particles, ParticleChannels::Viscosity, cells, resolution,
                                                           viscosity);
}

} // namespace ParticlesToGrid
