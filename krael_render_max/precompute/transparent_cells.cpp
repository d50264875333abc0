// Marks the cells in which no sample can have opacity or emission, so that marches skip them without sampling.

#include "cdrutils/parallel.h"
#include "precompute/progress_scope.h"
#include "volume/ramp.h"

#include <xmmintrin.h>

#include <atomic>
#include <cfloat>

using CDRUtils::Vec3i;

namespace {

/// Below these sizes the map costs more than it saves.
constexpr int64_t kFewestGeometryCells = 5'000'000;
constexpr int64_t kFewestAtmosphericCells = 15'000'000;
constexpr int64_t kMostCells = 1'000'000'000;

/// Under these, what a point shows does not follow from the cells around it.
constexpr VolumeFlags kUnpredictable{VolumeFlag::EmissionFromTexture, VolumeFlag::FireOpacityFromTexture,
                                     VolumeFlag::DiffuseFromTexture,  VolumeFlag::TransparencyFromTexture,
                                     VolumeFlag::SurfaceFromTexture,  VolumeFlag::Isosurface,
                                     VolumeFlag::DisplacementReady,   VolumeFlag::NoTransparentCells};

bool qualifies(const VolumeShader& volume)
{
    const VolumeShaderParams& params = volume.params;
    const int64_t cells = checkedVoxelCount(volume.gridSize);
    const int64_t fewest = volume.flags.has(VolumeFlag::Atmospheric) ? kFewestAtmosphericCells : kFewestGeometryCells;
    const auto fitsGrid = [&](const auto& slot) { return !slot.valid || slot.storage->resolution == volume.gridSize; };
    return params.optvolpass != 0 && cells >= fewest && cells <= kMostCells &&
           (params.sampler == Sampler::Trilinear || params.sampler == Sampler::Spline) &&
           !volume.flags.hasAny(kUnpredictable) && !params.motionBlur &&
           std::ranges::all_of(volume.channelSlots, fitsGrid);
}

/// Says in constant time whether a ramp is zero over a range of values.
class RampZeros {
public:
    template <typename IsZero>
    void tabulate(IsZero isZero)
    {
        for (int i = 0; i < kRampSize; ++i)
            nonZeroBefore_[i + 1] = uint16_t(nonZeroBefore_[i] + !isZero(i));
    }

    bool isRampZero(float from, float to) const
    {
        const int a = rampIndex(from);
        const int b = rampIndex(to);
        return nonZeroBefore_[std::min(a, b)] == nonZeroBefore_[std::max(a, b) + 1];
    }

private:
    std::array<uint16_t, kRampSize + 1> nonZeroBefore_{};
};

/// Consecutive cells of one row along x.
struct Span {
    static constexpr int kLongest = 256;

    Vec3i first;
    int count;
};

/// For each cell of a span, the least and the greatest value that the sampler can meet from there.
struct SpanRange {
    std::array<float, Span::kLongest + 2> min, max;

    void fill(int count, float low, float high)
    {
        std::fill_n(min.begin(), count, low);
        std::fill_n(max.begin(), count, high);
    }

    /// Takes in `count` values, of which the first belongs to entry `start`.
    void widen(int start, int count, const float* __restrict values)
    {
        int i = 0;
        for (; i + 4 <= count; i += 4) {
            const __m128 value = _mm_loadu_ps(values + i);
            extend(start + i, value, value);
        }
        for (; i < count; ++i) {
            min[start + i] = std::min(min[start + i], values[i]);
            max[start + i] = std::max(max[start + i], values[i]);
        }
    }

    /// Entry i takes in entry i + 1, for the first `count` entries.
    void widenFromNext(int count)
    {
        int i = 0;
        for (; i + 4 <= count; i += 4) // Each group reads its neighbours before it writes, as one at a time would.
            extend(i, _mm_loadu_ps(&min[i + 1]), _mm_loadu_ps(&max[i + 1]));
        for (; i < count; ++i) {
            min[i] = std::min(min[i], min[i + 1]);
            max[i] = std::max(max[i], max[i + 1]);
        }
    }

private:
    /// As std::min and std::max would, four entries from `at`.
    void extend(int at, __m128 low, __m128 high)
    {
        _mm_storeu_ps(&min[at], _mm_min_ps(low, _mm_loadu_ps(&min[at])));
        _mm_storeu_ps(&max[at], _mm_max_ps(high, _mm_loadu_ps(&max[at])));
    }
};

/// The footprint reaches one cell up and `below` cells down on each axis. It is reduced across the rows first, so
/// that neighbouring cells share that work.
void findDenseRange(const GridChannelStorage<float>& grid, const Span& span, int below, SpanRange& range)
{
    const Vec3i& size = grid.resolution;
    const int origin = span.first.x - below;
    const int x = std::max(origin, 0);
    const int columns = std::min(span.first.x + span.count + 1, size.x) - x;

    range.fill(span.count + 2, FLT_MAX, -FLT_MAX);
    for (int z = std::max(span.first.z - below, 0); z <= std::min(span.first.z + 1, size.z - 1); ++z)
        for (int y = std::max(span.first.y - below, 0); y <= std::min(span.first.y + 1, size.y - 1); ++y)
            range.widen(x - origin, columns, &grid.data[cellIndex(size, {x, y, z})]);

    for (int pass = 0; pass <= below; ++pass)
        range.widenFromNext(span.count + 1);
}

void findHeldRange(const GridChannelStorage<float>& grid, const Span& span, int below, SpanRange& range)
{
    const auto minMax = below > 0 ? vdbMinMaxCube3x3 : vdbMinMaxCube2x2;
    range.fill(span.count, FLT_MAX, -FLT_MAX); // The reader only widens a range.
    for (int i = 0; i < span.count; ++i) {
        const int cell[3] = {span.first.x + i, span.first.y, span.first.z};
        minMax(grid.vdbGrid, grid.vdbGridIndex, cell, &range.min[i], &range.max[i]);
    }
}

class MTBuildTranspMap final : public CDRUtils::CdrParallel {
public:
    explicit MTBuildTranspMap(VolumeShader& volume);

    void doParallelJob(CDRUtils::Job& job) override;
    const char* getName() const override { return "MTBuildTranspMap"; }

private:
    /// The jobs take batches of whole words, so no two of them write to the same word, and take the next batch when
    /// they are done with one, so that none is left waiting for a slower one.
    static constexpr int kBatchCells = 4096;

    /// What has to be absent, beside smoke, for the fire not to show.
    enum class FireTest { Nothing, Ramp, Color };

    void markBatch(int64_t firstCell, int count);
    void getCellRange(const Span& span, ChannelSlot::Enum slot, SpanRange& range) const;
    void testSmoke(const Span& span, bool* transparent) const;
    void testFireRamp(const Span& span, bool* transparent) const;
    void testColor(const Span& span, bool* transparent) const;

    VolumeShader& volume_;
    std::atomic<int64_t> nextBatch_{0}; ///< The first cell of the batch that no job has taken yet.
    ChannelRequests sampled_;
    FireTest fireTest_ = FireTest::Nothing;
    RampZeros smokeRamp_, fireRamp_;
};

MTBuildTranspMap::MTBuildTranspMap(VolumeShader& volume) : volume_(volume), sampled_(volume.params.channelUseMask)
{
    if (volume.flags.has(VolumeFlag::Diffuse) || volume.hasFire(FireOpacityMode::SmokeOpacity))
        sampled_.set(ChannelRequest::Transparency);
    if (volume.opacityRamp)
        smokeRamp_.tabulate([&](int i) { return volume.opacityRamp[i] == 0.0f; });

    if (volume.hasFire(FireOpacityMode::OwnOpacity) && volume.fireOpacityRamp) {
        fireTest_ = FireTest::Ramp;
        fireRamp_.tabulate([&](int i) { return volume.fireOpacityRamp[i] == 0.0f; });
    } else if (volume.hasFire(FireOpacityMode::FullyVisible) && volume.emissionRamp) {
        fireTest_ = FireTest::Ramp;
        fireRamp_.tabulate([&](int i) { return volume.emissionRamp[i].sum() == 0.0f; });
    } else if (volume.hasFire(FireOpacityMode::OwnOpacity) || volume.hasFire(FireOpacityMode::FullyVisible)) {
        fireTest_ = FireTest::Color;
    }
}

void MTBuildTranspMap::doParallelJob(CDRUtils::Job& job)
{
    if (!volume_.flags.has(VolumeFlag::GridSet) || sampled_.isEmpty())
        return;
    const int64_t cells = volume_.transparentCells.count();
    for (int64_t first;
         (first = nextBatch_.fetch_add(kBatchCells, std::memory_order_relaxed)) < cells && !isAborted();) {
        markBatch(first, int(std::min<int64_t>(kBatchCells, cells - first)));
        if (job.index == 0)
            progressCount = int(first);
    }
}

void MTBuildTranspMap::markBatch(int64_t firstCell, int count)
{
    std::array<bool, kBatchCells> transparent{};
    for (int done = 0; done < count;) {
        const Vec3i first = cellAt(volume_.gridSize, firstCell + done);
        const Span span{first, std::min({Span::kLongest, volume_.gridSize.x - first.x, count - done})};
        testSmoke(span, &transparent[done]);
        if (fireTest_ == FireTest::Ramp)
            testFireRamp(span, &transparent[done]);
        else if (fireTest_ == FireTest::Color)
            testColor(span, &transparent[done]);
        done += span.count;
    }

    for (int start = 0; start < count; start += LockedBitArray::kWordBits) {
        uint32_t word = 0;
        for (int bit = 0; bit < LockedBitArray::kWordBits; ++bit)
            word |= uint32_t(transparent[start + bit]) << bit;
        volume_.transparentCells.setWord(firstCell + start, word);
    }
}

/// The values are those that shading sees: mapped, and 0 in a slot that it does not sample. A mapping may swap the
/// two ends.
void MTBuildTranspMap::getCellRange(const Span& span, ChannelSlot::Enum slot, SpanRange& range) const
{
    const GridChannelProxy<float>& channel = volume_.channelSlots[slot];
    const bool sampled = sampled_.has(requestFor(slot));
    const int below = volume_.params.sampler == Sampler::Spline ? 1 : 0;
    if (!sampled || !channel.valid)
        range.fill(span.count, 0.0f, 0.0f);
    else if (channel.storage->isVDB)
        findHeldRange(*channel.storage, span, below, range);
    else
        findDenseRange(*channel.storage, span, below, range);

    if (sampled && slot < ChannelSlot::kMappedCount) {
        const ChannelMapping mapping = volume_.channelMapping[slot];
#pragma omp simd
        for (int i = 0; i < span.count; ++i) {
            range.min[i] = mapping(range.min[i]);
            range.max[i] = mapping(range.max[i]);
        }
    }
}

void MTBuildTranspMap::testSmoke(const Span& span, bool* transparent) const
{
    SpanRange smoke;
    getCellRange(span, ChannelSlot::Transparency, smoke);
    if (volume_.opacityRamp) {
        for (int i = 0; i < span.count; ++i)
            transparent[i] = smokeRamp_.isRampZero(smoke.min[i], smoke.max[i]);
    } else {
        const bool invisible = volume_.params.smoketransp == 0.0f;
        for (int i = 0; i < span.count; ++i)
            transparent[i] = invisible || !(smoke.min[i] > 0.0f || smoke.max[i] > 0.0f);
    }
}

void MTBuildTranspMap::testFireRamp(const Span& span, bool* transparent) const
{
    SpanRange fire;
    getCellRange(span, ChannelSlot::Emission, fire);
    for (int i = 0; i < span.count; ++i)
        transparent[i] = transparent[i] && fireRamp_.isRampZero(fire.min[i], fire.max[i]);
}

void MTBuildTranspMap::testColor(const Span& span, bool* transparent) const
{
    SpanRange red, green, blue;
    getCellRange(span, ChannelSlot::Red, red);
    getCellRange(span, ChannelSlot::Green, green);
    getCellRange(span, ChannelSlot::Blue, blue);
    for (int i = 0; i < span.count; ++i)
        transparent[i] = transparent[i] && red.min[i] + green.min[i] + blue.min[i] == 0.0f &&
                         red.max[i] + green.max[i] + blue.max[i] == 0.0f;
}

} // namespace

/// On the threads of the pass that built the map. Without it, marches test cell by cell.
void VolumeShader::summariseBlocks(CDRUtils::CdrParallel& pass)
{
    if (!transparentBlocks.prepare(transparentCells, gridSize))
        return;
    std::atomic<int64_t> nextRow{0};
    pass.runWithHolder([&](CDRUtils::Job&) {
        for (int64_t row; (row = nextRow.fetch_add(1, std::memory_order_relaxed)) < transparentBlocks.rowCount();)
            transparentBlocks.summariseRow(transparentCells, row);
    });
    for (int axis = 0; axis < 3 && !pass.isAborted(); ++axis) {
        std::atomic<int64_t> nextLine{0};
        pass.runWithHolder([&](CDRUtils::Job&) {
            for (int64_t line;
                 (line = nextLine.fetch_add(1, std::memory_order_relaxed)) < transparentBlocks.lineCount(axis);)
                transparentBlocks.spreadLine(axis, line);
        });
    }
    if (pass.isAborted()) // For want of memory.
        transparentBlocks.clear();
}

OptimizeResult VolumeShader::optimizeVolumetrics(int threads)
{
    const KUtils::DispensableMemory onlyFaster;
    transparentBlocks.clear();
    transparentCells.clear();
    if (!qualifies(*this) || !transparentCells.resize(cellCount(gridSize)))
        return OptimizeResult::NotBuilt;

    const ProgressScope progress(*this, "Optimizing Volumetrics");
    progress.setTotal(transparentCells.count());
    MTBuildTranspMap job(*this);
    job.initThreads(threads);
    job.run(0, progress.callback());

    const bool aborted = progress.isAborted();
    if (!aborted && transparentCells.any()) {
        summariseBlocks(job);
        return OptimizeResult::Built;
    }
    transparentCells.clear();
    return aborted ? OptimizeResult::Aborted : OptimizeResult::NothingTransparent;
}
