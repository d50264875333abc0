#include "cache/smoothing.h"

#include "cache/frame_data.h"
#include "cache/smoothing_noise.h"
#include "cdrutils/log.h"
#include "cdrutils/parallel.h"
#include "kutils/numeric.h"
#include "kutils/timer.h"

#include <algorithm>
#include <cmath>
#include <numeric>

using CDRUtils::Vec3i;

namespace {

constexpr int kPasses = 3;
constexpr float kThresholdGrowth = 1.2f;     ///< From pass to pass, so that each touches fewer voxels.
constexpr float kMinFadeThreshold = 0.0001f; ///< Below it, selected voxels take the full average.
constexpr float kMinNoiseAmplitude = 0.00001f;

constexpr int kTaps = 3 * 3 * 3;

/// Weights for the 3 x 3 x 3 voxels around one, x fastest.
using Kernel = std::array<float, kTaps>;
using AxisWeights = std::array<float, 3>;

constexpr Kernel separable(const AxisWeights& x, const AxisWeights& y, const AxisWeights& z)
{
    Kernel kernel{};
    for (int i = 0; i < kTaps; ++i)
        kernel[i] = x[i % 3] * y[i / 3 % 3] * z[i / 9];
    return kernel;
}

constexpr AxisWeights kBinomial = {1, 2, 1};
constexpr AxisWeights kDifference = {-1, 0, 1};

constexpr Kernel kSmoothingKernel = separable(kBinomial, kBinomial, {0.5f, 1, 0.5f});
constexpr float kSmoothingScale = 1.0f / 32;

constexpr Kernel kGradientX = separable(kDifference, kBinomial, kBinomial);
constexpr Kernel kGradientY = separable(kBinomial, kDifference, kBinomial);
constexpr Kernel kGradientZ = separable(kBinomial, kBinomial, kDifference);
constexpr float kGradientScale = 0.03608439f; ///< 1 / (16 * sqrt(3))

// The two kinds of storage, so that the choice between them is made once and not for each of 81 taps.
// weightedSum3x3x3() takes interior voxels only.

struct DenseField {
    float* values;
    int64_t rowStride;
    int64_t sliceStride;

    float read(int64_t index) const { return values[index]; }
    void write(int64_t index, float value) const { values[index] = value; }

    float weightedSum3x3x3(const Vec3i& /*voxel*/, int64_t index, const Kernel& weights, float /*extra*/) const
    {
        const float* corner = values + index - sliceStride - rowStride - 1;
        float sum = 0.0f;
#pragma GCC unroll 27
        for (int i = 0; i < kTaps; ++i) {
            if (weights[i] != 0.0f)
                sum += weights[i] * corner[i / 9 * sliceStride + i / 3 % 3 * rowStride + i % 3];
        }
        return sum;
    }
};

struct HeldField {
    void* grid;
    int gridIndex;

    float read(int64_t index) const { return vdbReadVoxel(grid, gridIndex, index); }
    void write(int64_t index, float value) const { vdbWriteVoxel(grid, gridIndex, index, value); }

    float weightedSum3x3x3(const Vec3i& voxel, int64_t /*index*/, const Kernel& weights, float extra) const
    {
        const int cell[3] = {voxel.x, voxel.y, voxel.z};
        return vdbSumCube3x3(grid, gridIndex, cell, weights.data(), extra);
    }
};

/// Smooths the interior voxels of one channel whose gradient is steep enough. Each job works on a run of z slices.
template <class Field>
class MTSmooth final : public CDRUtils::CdrParallel {
public:
    MTSmooth(const Field& field, const Vec3i& resolution, float threshold, float extra)
        : field_(field), resolution_(resolution), threshold_(threshold), extra_(extra)
    {}

    const char* getName() const override { return "MTSmooth"; }

    /// Takes the memory that every pass needs. False without it.
    [[nodiscard]] bool prepare()
    {
        splitWork(std::max(resolution_.z - 2, 0));
        return gradient_.setExactSize(cellCount(resolution_)) && jobStart_.setExactSize(jobCount + 1, 0);
    }

    /// After prepare(). When memory runs out, the channel stays as the last complete pass left it.
    void smooth(int passes)
    {
        runPhase(Phase::Gradient);

        for (int pass = 0; pass < passes; ++pass, threshold_ *= kThresholdGrowth) {
            runPhase(Phase::Count);
            std::partial_sum(jobStart_.begin(), jobStart_.end(), jobStart_.begin());
            if (!smoothed_.setExactSize(jobStart_.back()) || !runPhase(Phase::Smooth))
                return;
            runPhase(Phase::WriteBack);
        }
    }

    void doParallelJob(CDRUtils::Job& job) override
    {
        switch (Phase(job.param)) {
        case Phase::Gradient:
            return forEachInterior(job, [&](const Vec3i& voxel, int64_t i) { gradient_[i] = gradientAt(voxel, i); });
        case Phase::Count:
            return countSelected(job);
        case Phase::Smooth:
            return forEachSelected(job, [&](const Vec3i& voxel, int64_t i, float& slot) { slot = smoothAt(voxel, i); });
        case Phase::WriteBack:
            return forEachSelected(job, [&](const Vec3i&, int64_t i, float& slot) { field_.write(i, slot); });
        }
    }

private:
    /// New values wait in `smoothed_` until every job has read the old ones.
    enum class Phase { Gradient, Count, Smooth, WriteBack };

    bool runPhase(Phase phase)
    {
        run(int(phase));
        return !isAborted();
    }

    template <class Visitor>
    void forEachInterior(const CDRUtils::Job& job, Visitor&& visit)
    {
        for (int z = int(job.rangeStart) + 1; z <= job.rangeEnd && !isAborted(); ++z) {
            for (int y = 1; y < resolution_.y - 1; ++y) {
                const int64_t row = cellIndex(resolution_, {0, y, z});
                for (int x = 1; x < resolution_.x - 1; ++x)
                    visit(Vec3i{x, y, z}, row + x);
            }
            if (job.index == 0)
                progressCount = z - 1;
        }
    }

    bool isSelected(int64_t index) const { return gradient_[index] >= threshold_; }

    void countSelected(const CDRUtils::Job& job)
    {
        int64_t count = 0;
        forEachInterior(job, [&](const Vec3i&, int64_t index) { count += isSelected(index); });
        jobStart_[job.index + 1] = count;
    }

    /// Also hands `visit` the voxel's place in `smoothed_`.
    template <class Visitor>
    void forEachSelected(const CDRUtils::Job& job, Visitor&& visit)
    {
        float* slot = smoothed_.data() + jobStart_[job.index];
        forEachInterior(job, [&](const Vec3i& voxel, int64_t index) {
            if (isSelected(index))
                visit(voxel, index, *slot++);
        });
    }

    float gradientAt(const Vec3i& voxel, int64_t index) const
    {
        const KUtils::Vector sums(field_.weightedSum3x3x3(voxel, index, kGradientX, 0.0f),
                                  field_.weightedSum3x3x3(voxel, index, kGradientY, 0.0f),
                                  field_.weightedSum3x3x3(voxel, index, kGradientZ, 0.0f));
        return kGradientScale * sums.length();
    }

    /// The average fades in between the threshold and twice that, so that the smoothed region has no visible edge.
    float smoothAt(const Vec3i& voxel, int64_t index) const
    {
        const float average = field_.weightedSum3x3x3(voxel, index, kSmoothingKernel, extra_) * kSmoothingScale;
        if (threshold_ < kMinFadeThreshold)
            return average;
        const float fade = KUtils::clampSafe((gradient_[index] - threshold_) / threshold_, 0.0f, 1.0f);
        return KUtils::lerp(field_.read(index), average, fade);
    }

    const Field field_;
    const Vec3i resolution_;
    float threshold_;
    const float extra_;
    CDRUtils::CdrArray<float, int64_t> gradient_; ///< Of the unsmoothed channel, for all passes. Interior voxels only.
    CDRUtils::CdrArray<float, int64_t> smoothed_; ///< The new values of the selected voxels, in storage order.
    CDRUtils::CdrArray<int64_t> jobStart_;        ///< Where each job's part of `smoothed_` starts, and then the total.
};

/// The noise waits for the gradient's memory, so that a channel which cannot be smoothed is left as it was.
template <class Field>
void noiseAndSmooth(const Field& field, GridChannelStorage<float>& storage, const Vec3i& resolution, float threshold,
                    float extra, const SmoothingAddNoiseFunc& noise)
{
    MTSmooth smoothing(field, resolution, threshold, extra);
    if (!smoothing.prepare())
        return;
    if (noise.amplitude > kMinNoiseAmplitude)
        addNoise(storage, resolution, noise);
    smoothing.smooth(kPasses);
}

void smoothGridChannel(GridChannelProxy<float>& channel, const Vec3i& resolution, float threshold, float extra,
                       const SmoothingAddNoiseFunc& noise)
{
    const KUtils::HiResTimer timer;
    GridChannelStorage<float>& storage = *channel.storage;
    if (storage.isVDB) {
        noiseAndSmooth(HeldField{storage.vdbGrid, storage.vdbGridIndex}, storage, resolution, threshold, extra, noise);
    } else {
        const DenseField field{storage.data.data(), resolution.x, int64_t(resolution.x) * resolution.y};
        noiseAndSmooth(field, storage, resolution, threshold, extra, noise);
    }

    channel.min = storage.min = storage.unknownMin();
    channel.max = storage.max = storage.unknownMax();
    CDRUtils::logMessage("Grid Smooth: %f\n", double(timer.elapsed(KUtils::TimeUnit::Microseconds)) * 1e-6);
}

} // namespace

void SmoothingSettings::store(uint32_t newMask, const float values[GridChannels::kCount][3])
{
    mask = newMask;
    for (int channel = 0; channel < GridChannels::kCount; ++channel) {
        if (mask & GridChannels::bit(channel)) {
            threshold[channel] = values[channel][0];
            extra[channel] = values[channel][1];
            noise[channel] = values[channel][2];
        }
    }
}

void smoothGridChannels(CindraFrameData& frame, const SmoothingSettings& settings)
{
    for (int channel = 0; channel < GridChannels::kCount; ++channel) {
        if (!(settings.mask & GridChannels::bit(channel)))
            continue;
        if (GridChannelProxy<float>& handle = frame.getGridChannel(channel); handle.valid) {
            smoothGridChannel(handle, frame.resolution, settings.threshold[channel], settings.extra[channel],
                              {settings.noise[channel], inverse(frame.gridTransform)});
        }
    }
}
