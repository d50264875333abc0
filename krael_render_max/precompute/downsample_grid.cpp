/*
 * Shrinks the cached cells of a volume onto a coarser grid, either as emission colours or as
 * logarithms of transmittance. Each of the two passes hands a lambda to a shared slice walker,
 * which calls it with a fine cell's index, position and place on the coarse grid. The lambda reads
 * the cell's value, tests it against a threshold and asks about the gizmo last. What remains is
 * divided by the reduction and added to the coarse cells around that place.
 */
#include "precompute/downsample_grid.h"

#include "cdrutils/kd_tree.h"
#include "cdrutils/parallel.h"
#include "kutils/progress_callback.h"
#include "volume/appearance.h"
#include "volume/splat.h"

#include <cmath>

using CDRUtils::Vec3i;
using KUtils::Color;
using KUtils::kBlack;
using KUtils::Vector;

namespace {

constexpr int64_t kCellsPerPoll = 4096;

/// Reads single cells as they are cached: without filtering, displacement or motion blur.
class CellReader {
public:
    explicit CellReader(const VolumeShader& volume)
        : volume_(volume), gridToGizmo_(volume.gizmoInverse[0] * volume.getObjectTransform(0.0f)),
          textured_(volume.flags.hasAny(kShadingTextures))
    {
        // Cells are read by their flat index, which names the same cell only in a channel of the
        // grid's own resolution. Other channels stay null, and read() then leaves their sample at
        // zero.
        for (int slot = 0; slot < ChannelSlot::kSampledCount; ++slot) {
            const GridChannelProxy<float>& channel = volume.channelSlots[slot];
            if (channel.valid && channel.storage->resolution == volume.gridSize)
                channels_[slot] = channel.storage;
        }
    }

    Color averageColor(int64_t index, const Vector& cell) const
    {
        ChannelSample sample = locate(cell);
        float weight = 1.0f;
        // In this mode the smoke's mean opacity weights the fire, and a cell below skiptransp
        // returns black before its fire channels are read.
        if (volume_.params.fire_opacity_mode == FireOpacityMode::SmokeOpacity) {
            read(sample, ChannelSlot::Transparency, index);
            weight = Appearance::smokeOpacity(volume_, sample, 1.0f).mean();
            if (weight < volume_.params.skiptransp)
                return kBlack;
        }
        for (const auto slot : {ChannelSlot::Emission, ChannelSlot::Red, ChannelSlot::Green, ChannelSlot::Blue})
            read(sample, slot, index);
        return Appearance::emission(volume_, sample, 1.0f) * weight;
    }

    float averageScalar(int64_t index, const Vector& cell) const
    {
        ChannelSample sample = locate(cell);
        if (volume_.flags.has(VolumeFlag::TransparencyFromTexture)) {
            // The floor keeps the logarithm finite where the texture is opaque. With all three
            // components at 1e-6 the product is 1e-18, still within a float's range, and a third
            // of its logarithm is about -13.8.
            const Color clear = transparencyTexture(sample).map(
                [](float opacity) { return KUtils::clampSafe(1.0f - opacity, kLeastTransmittance, 1.0f); });
            return std::log(clear.r * clear.g * clear.b) / 3.0f;
        }

        read(sample, ChannelSlot::Transparency, index);
        const float smoke = sample.values[ChannelSlot::Transparency];
        const float value =
            volume_.opacityRamp ? volume_.opacityRamp[rampIndex(smoke)] : smoke * volume_.params.smoketransp;

        // Smoke's value is negative, so the texture leaves it alone; existing scenes are lit that way.
        const bool modulated = volume_.flags.has(VolumeFlag::TransparencyModulated) && value > 0.0f;
        return modulated ? value * transparencyTexture(sample).mean() : value;
    }

    /// Costs a ray, so it is asked only of cells that have something to give.
    bool isCutAway(const Vector& cell) const
    {
        // Without InvertGizmo a cell is cut when it is outside: false == false. With the flag it
        // is cut when inside: true == true. A volume without a gizmo tree loses no cells.
        return volume_.gizmoTree && volume_.gizmoTree->isPointInside(gridToGizmo_ * cell, 0.0f) ==
                                        volume_.flags.has(VolumeFlag::InvertGizmo);
    }

private:
    static constexpr float kLeastTransmittance = 1e-6f;

    ChannelSample locate(const Vector& cell) const
    {
        return {.values = {}, .gridPoint = cell, .textureCoords = textured_ ? volume_.worldToGrid(cell) : Vector{}};
    }

    void read(ChannelSample& sample, ChannelSlot::Enum slot, int64_t index) const
    {
        if (!channels_[slot])
            return;
        const float value = channels_[slot]->read(index);
        sample.values[slot] = slot < ChannelSlot::kMappedCount ? volume_.channelMapping[slot](value) : value;
    }

    Color transparencyTexture(const ChannelSample& sample) const
    {
        return Appearance::texture(volume_, TextureSlot::Transparency, sample);
    }

    const VolumeShader& volume_;
    KUtils::Transform gridToGizmo_;
    bool textured_;
    std::array<const GridChannelStorage<float>*, ChannelSlot::kSampledCount> channels_{};
};

/// Calls `splatCell(index, cell, coarsePoint)` for every fine cell.
///
/// The fine slices between two coarse ones form a layer, which adds into those two only. So all the even layers can
/// be done at once, and then all the odd ones, without a lock and always in the same order of additions.
template <class SplatCell>
class MTDownsampleGrid final : public CDRUtils::CdrParallel {
public:
    MTDownsampleGrid(const Vec3i& fineSize, const CoarseGrid& coarse, SplatCell splatCell)
        : fineSize_(fineSize), layerCount_(coarse.size.z), scale_(1.0f / coarse.cellSize), splatCell_(splatCell)
    {}

    const char* getName() const override { return "MTDownsampleGrid"; }

    bool downsample(int threads, KUtils::ProgressCallback* progress)
    {
        // Only layers of one parity run at once, so more threads would find nothing to do: of 5
        // layers, 0, 2 and 4 are the larger half, hence 3 threads.
        initThreads(
            std::min(threads == kDefaultThreadCount ? getDefaultThreadCount() : threads, (layerCount_ + 1) / 2));
        if (progress)
            progress->setTotal(fineSize_.z);
        run(0, progress);
        return !isAborted();
    }

    void doParallelJob(CDRUtils::Job&) override
    {
        // Layer 1 adds into coarse slices 1 and 2, which layers 0 and 2 write as well. The barrier
        // therefore has to hold back the odd layers until the even ones are done.
        splatLayers(nextLayer_[0]);
        if (!barrier())
            splatLayers(nextLayer_[1]);
    }

private:
    void splatLayers(std::atomic<int>& next)
    {
        // The slice position outlives the loop over layers. A thread draws ever higher layer
        // numbers from the counter, so it passes over the slices once and never has to go back.
        int z = 0;
        for (int layer = next.fetch_add(2); layer < layerCount_; layer = next.fetch_add(2)) {
            for (; z < fineSize_.z && layerOf(z) <= layer; ++z) {
                if (layerOf(z) == layer && !splatSlice(z))
                    return;
            }
        }
    }

    // This is the product that also places the splat, so both agree on the lower coarse slice.
    // With cells of 2.5 the scale is 0.4, and slice 4 lands at 1.6, in layer 1.
    int layerOf(int z) const { return int(float(z) * scale_); }

    bool splatSlice(int z)
    {
        int64_t index = cellIndex(fineSize_, {0, 0, z});
        for (int y = 0; y < fineSize_.y; ++y) {
            for (int x = 0; x < fineSize_.x; ++x, ++index) {
                if (index % kCellsPerPoll == 0 && isAborted())
                    return false;
                const Vector cell = Vec3i{x, y, z}.toVector();
                splatCell_(index, cell, cell * scale_);
            }
        }
        ++progressCount;
        return true;
    }

    Vec3i fineSize_;
    int layerCount_;
    float scale_;
    SplatCell splatCell_;
    // Nothing resets these counters, so an object is good for one run.
    std::atomic<int> nextLayer_[2] = {0, 1};
};

/// `reduction` to the power of 1/3 taken as a float, rounded to a float: 512 gives 8.00000095 and not 8, as a cube
/// root would. Where fine cells splat and how bright a light is follow from it, so it is worked out in double,
/// where no platform's rounding of the single-precision power shows.
float edgeOfCube(float reduction)
{
    return float(std::pow(double(reduction), double(1.0f / 3.0f)));
}

} // namespace

std::optional<CoarseGrid> CoarseGrid::over(const Vec3i& fineSize, float reduction)
{
    // Written as a negation so that NaN is turned away too.
    if (!(reduction > 0.0f) || !std::isfinite(reduction))
        return std::nullopt;

    CoarseGrid coarse{.size = {}, .cellSize = edgeOfCube(reduction), .reduction = reduction};
    double cells = 1.0;
    for (int axis = 0; axis < 3; ++axis) {
        // A part of a cell at the end gets a whole one: 100 fine cells at a reduction of 512 make
        // 12.5, hence 13.
        const double size = std::ceil(float(fineSize[axis]) / coarse.cellSize);
        cells *= size;
        // Tested in double, before the cast. Each size is at least 1, so a product within
        // INT32_MAX also means that the size itself fits.
        if (!(size >= 1.0) || cells > INT32_MAX)
            return std::nullopt;
        coarse.size[axis] = int32_t(size);
    }
    return coarse;
}

bool downsampleEmission(const VolumeShader& volume, const CoarseGrid& coarse, Color* values, float threshold,
                        float multiplier, int threads, KUtils::ProgressCallback* progress)
{
    const CellReader reader(volume);
    const float weight = multiplier / coarse.reduction;
    MTDownsampleGrid pass(volume.gridSize, coarse, [&](int64_t index, const Vector& cell, const Vector& coarsePoint) {
        const Color emission = reader.averageColor(index, cell);
        // The threshold applies to the fine cell's own power, before the division by the
        // reduction. NaN fails the comparison, but infinity can pass it and needs the second test.
        const float power = multiplier * emission.sum();
        if (power > threshold && std::isfinite(power) && !reader.isCutAway(cell))
            splatColorTrilinear(values, coarse.size, coarsePoint, emission * weight);
    });
    return pass.downsample(threads, progress);
}

bool downsampleExtinction(const VolumeShader& volume, const CoarseGrid& coarse, float* values, int threads,
                          KUtils::ProgressCallback* progress)
{
    const CellReader reader(volume);
    const float weight = 1.0f / coarse.reduction;
    // Denser means smaller here, as the values are logarithms. A skiptransp of 0.01 gives about
    // -0.01005, and only cells below that are kept.
    const float thinnest = std::log(1.0f - volume.params.skiptransp);
    MTDownsampleGrid pass(volume.gridSize, coarse, [&](int64_t index, const Vector& cell, const Vector& coarsePoint) {
        const float extinction = reader.averageScalar(index, cell);
        if (extinction < thinnest && std::isfinite(extinction) && !reader.isCutAway(cell))
            splatScalarTrilinear(values, coarse.size, coarsePoint, extinction * weight);
    });
    return pass.downsample(threads, progress);
}
