// Velocity blur finds nothing to move where the cached frame is still, so it cannot smear smoke into clear air.
// This grid can: each cell holds the mean offset back to the cells that pass through it while the shutter is open.

#include "cdrutils/parallel.h"
#include "cdrutils/string.h"
#include "precompute/grid_rows.h"
#include "precompute/progress_scope.h"
#include "volume/splat.h"

#include <cmath>

using CDRUtils::CdrArray;
using CDRUtils::Job;
using CDRUtils::Vec3i;
using KUtils::Color;
using KUtils::Vector;

namespace {

constexpr int kCellsPerPoll = 4096;

/// Counts a job's cells, and says when it is time to ask about an abort.
class PollTimer {
public:
    bool isDueAfter(int cells)
    {
        cells_ += cells;
        return cells_ >= kCellsPerPoll && std::exchange(cells_, 0);
    }

private:
    int64_t cells_ = 0;
};

/// Leaves the mean offset in each cell.
///
/// A job owns a slab of z slices and adds to nothing else, so a path that crosses slabs is followed by each owner.
/// Every cell thus gets its additions in the same order, however many jobs there are.
class MTSplatVelPaths final : public CDRUtils::CdrParallel {
public:
    explicit MTSplatVelPaths(const VolumeShader& volume)
        : volume_(volume), size_(volume.gridSize), offsets_(volume.motionBlurGrid.denseValues()),
          open_(volume.params.shutterOffset - 0.5f * volume.params.shutterLength),
          close_(volume.params.shutterOffset + 0.5f * volume.params.shutterLength)
    {}

    [[nodiscard]] bool allocate()
    {
        return weights_.setExactSize(cellCount(size_)) && rowReach_.setExactSize(int64_t(size_.y) * size_.z);
    }

    void doParallelJob(Job& job) override
    {
        const Slab slab{int(job.rangeStart), int(job.rangeEnd)};
        measureRows(slab);
        if (barrier() || job.rangeCount == 0)
            return;
        splatRows(slab);
        normalize(slab);
    }

    const char* getName() const override { return "MTSplatVelPaths"; }

private:
    static constexpr float kTiny = 1e-6f; ///< Of speeds in cells per frame, and of times in frames.

    struct Slab {
        int begin, end;
    };

    /// The range of z that the paths of one row of cells cover.
    struct Reach {
        float low, high;
    };

    /// Cells per frame. A damaged value counts as rest.
    Vector velocityAt(const Vec3i& cell) const
    {
        const Vector velocity = volume_.getVelocity(cell.toVector()) * volume_.params.timeStep;
        return std::isfinite(velocity.lengthSqr()) ? velocity : Vector{};
    }

    void measureRows(const Slab& slab)
    {
        PollTimer poll;
        for (int64_t row = int64_t(slab.begin) * size_.y; row < int64_t(slab.end) * size_.y; ++row) {
            Vec3i cell = cellAt(size_, row * size_.x);
            float down = 0.0f, up = 0.0f;
            for (; cell.x < size_.x; ++cell.x) {
                const float rise = velocityAt(cell).z;
                down = std::min({down, rise * open_, rise * close_});
                up = std::max({up, rise * open_, rise * close_});
            }
            rowReach_[row] = {float(cell.z) + down, float(cell.z) + up};
            if (poll.isDueAfter(size_.x) && isAborted())
                return;
        }
    }

    void splatRows(const Slab& slab)
    {
        PollTimer poll;
        for (int64_t row = 0; row < rowReach_.count(); ++row) {
            if (rowReach_[row].high < float(slab.begin - 1) || rowReach_[row].low > float(slab.end))
                continue;
            Vec3i cell = cellAt(size_, row * size_.x);
            for (; cell.x < size_.x; ++cell.x)
                splatPath(cell, slab);
            if (cell.z >= slab.begin && cell.z < slab.end)
                ++progressCount;
            if (poll.isDueAfter(size_.x) && isAborted())
                return;
        }
    }

    /// About one sample for each cell that the path crosses.
    void splatPath(const Vec3i& cell, const Slab& slab)
    {
        const Vec3i slabOrigin{0, 0, slab.begin};
        const Vec3i slabSize{size_.x, size_.y, slab.end - slab.begin};
        const Vector velocity = velocityAt(cell);
        const float speed = velocity.length();
        if (speed <= kTiny) {
            if (containsCell(slabSize, cell - slabOrigin))
                weights_[cellIndex(size_, cell)] += 1.0f;
            return;
        }

        const float step = std::max(std::min(close_ - open_ - kTiny, 1.0f / speed), kTiny);
        const auto [first, last] = samplesWithin(slabSize, (cell - slabOrigin).toVector(), velocity, step);
        const int64_t base = cellIndex(size_, slabOrigin);
        for (int64_t i = first; i <= last; ++i) {
            const float time = open_ + float(i) * step;
            if (!(time <= close_))
                return;
            const Vector move = velocity * time;
            splatColorTrilinearWeighted(offsets_ + base, slabSize, cell.toVector() + move - slabOrigin.toVector(),
                                        Color(-move.x, -move.y, -move.z), &weights_[base]);
        }
    }

    /// The first and last sample of a path that can touch a grid of `size`, with one to spare at each end.
    std::pair<int64_t, int64_t> samplesWithin(const Vec3i& size, const Vector& start, const Vector& velocity,
                                              float step) const
    {
        double enter = open_, leave = close_;
        for (int axis = 0; axis < 3; ++axis) {
            if (velocity[axis] == 0.0f)
                continue;
            const double atLow = (-1.0 - start[axis]) / velocity[axis];
            const double atHigh = (double(size[axis]) - start[axis]) / velocity[axis];
            enter = std::max(enter, std::min(atLow, atHigh));
            leave = std::min(leave, std::max(atLow, atHigh));
        }
        if (!(enter <= leave))
            return {0, -1};
        return {KUtils::saturatingCast<int64_t>((enter - open_) / step),
                KUtils::saturatingCast<int64_t>((leave - open_) / step + 1.0)};
    }

    void normalize(const Slab& slab)
    {
        constexpr float kLeastWeight = 0.001f;
        for (int64_t i = cellIndex(size_, {0, 0, slab.begin}); i < cellIndex(size_, {0, 0, slab.end}); ++i)
            offsets_[i] = weights_[i] > kLeastWeight ? offsets_[i] / weights_[i] : KUtils::kBlack;
    }

    const VolumeShader& volume_;
    const Vec3i size_;
    Color* const offsets_;
    const float open_, close_; ///< In frames from the render time.
    CdrArray<float, int64_t, true> weights_;
    CdrArray<Reach, int64_t> rowReach_;
};

/// Blurs the grid in place along the axis that is the run's parameter. Taps outside the grid are dropped.
class MTGaussBlurVelAxis final : public CDRUtils::CdrParallel {
public:
    explicit MTGaussBlurVelAxis(const VolumeShader& volume)
        : size_(volume.gridSize), offsets_(volume.motionBlurGrid.denseValues())
    {}

    /// A tent of `halfWidth`, smoothed by a box of three: (1, 3, 6, 7, 6, 3, 1) / 27 for 3.
    [[nodiscard]] bool buildKernel(int halfWidth)
    {
        if (!kernel_.setExactSize(std::min(halfWidth, std::max({size_.x, size_.y, size_.z})) + 1))
            return false;
        const float n = float(halfWidth);
        const auto tent = [n](int distance) { return std::max(0.0f, n - float(std::abs(distance))); };
        for (int distance = 0; distance < kernel_.count(); ++distance)
            kernel_[distance] = (tent(distance - 1) + tent(distance) + tent(distance + 1)) / (3.0f * n * n);
        return true;
    }

    void doParallelJob(Job& job) override
    {
        const GridRows rows(size_, job.param);
        CdrArray<Color> unblurred;
        if (!unblurred.setExactSize(rows.length))
            return abort();

        PollTimer poll;
        for (const int64_t row : job.items()) {
            blurRow(offsets_ + rows.firstCell(row), rows.stride, unblurred);
            if (job.index == 0)
                progressCount.store(int(row), std::memory_order_relaxed);
            if (poll.isDueAfter(rows.length) && isAborted())
                return;
        }
    }

    const char* getName() const override { return "MTGaussBlurVelAxis"; }

private:
    void blurRow(Color* row, int64_t stride, CdrArray<Color>& unblurred) const
    {
        const int length = unblurred.count();
        const int reach = kernel_.count() - 1;
        for (int i = 0; i < length; ++i)
            unblurred[i] = row[i * stride];
        for (int i = 0; i < length; ++i) {
            Color sum = KUtils::kBlack;
            for (int tap = std::max(i - reach, 0); tap <= std::min(i + reach, length - 1); ++tap)
                sum += unblurred[tap] * kernel_[std::abs(tap - i)];
            row[i * stride] = sum;
        }
    }

    const Vec3i size_;
    Color* const offsets_;
    CdrArray<float> kernel_; ///< By distance.
};

/// Like the next, false when aborted or out of memory.
bool splatPaths(const VolumeShader& volume, int threads, const ProgressScope& progress)
{
    MTSplatVelPaths job(volume);
    if (!job.allocate())
        return false;
    job.initThreads(threads);
    job.splitWork(volume.gridSize.z);
    progress.setTotal(int64_t(volume.gridSize.y) * volume.gridSize.z);
    job.run(0, progress.callback());
    return !job.isAborted();
}

bool blur(VolumeShader& volume, int threads, const ProgressScope& progress)
{
    if (volume.params.mbsmooth <= 0)
        return true;
    MTGaussBlurVelAxis job(volume);
    if (!job.buildKernel(volume.params.mbsmooth))
        return false;
    job.initThreads(threads);
    for (int axis = 0; axis < 3; ++axis) {
        volume.setProgressText(CDRUtils::CdrString::formatted("Calculating motion blur, pass %d", axis + 2).ptr());
        const int64_t rows = GridRows(volume.gridSize, axis).count;
        job.splitWork(rows);
        progress.setTotal(rows / job.jobCount);
        job.run(axis, progress.callback());
        if (job.isAborted())
            return false;
    }
    return true;
}

} // namespace

bool VolumeShader::calcMotionBlurGrid(int threads)
{
    const ProgressScope progress(*this, "Calculating motion blur, pass 1");
    if (motionBlurGrid.allocate(gridSize) && splatPaths(*this, threads, progress) && blur(*this, threads, progress))
        return false;
    motionBlurGrid.release();
    return progress.isAborted();
}
